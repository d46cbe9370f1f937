#pragma once

// Every open window shows the data as stored now, whoever opened it: after
// a restore, an undo or a redo, which change what all of them show.
void showStoredDataEverywhere();
