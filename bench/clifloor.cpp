// The floor of a command-line change: a program started as quorvel-cli is,
// that reads data.json, parses it with simdjson and writes the same bytes
// back through the same durable replace. Nothing less can change the file.

#include "atomicwrite.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <simdjson.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel_cli_floor DATA.JSON\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    simdjson::dom::parser parser;
    simdjson::padded_string text;
    if (simdjson::padded_string::load(argv[1]).get(text) ||
        parser.parse(text).error() != simdjson::SUCCESS) {
        std::fprintf(stderr, "simdjson could not read %s\n", argv[1]);
        return 1;
    }
    if (replaceFileContents(path, text.data(), text.size())) {
        std::fprintf(stderr, "the write failed\n");
        return 1;
    }
    return 0;
}
