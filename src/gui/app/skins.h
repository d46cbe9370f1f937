#pragma once

#include <QString>

// The two built-in skins, each one complete style sheet for the whole application.
QString darkStyleSheet();
QString grayDarkStyleSheet();
