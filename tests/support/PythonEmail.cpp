/*
 * Hands a message to a Python script through a temporary file and parses what the script prints;
 * the folder lives until the output has been read.
 */
#include "PythonEmail.h"

#include "TemporaryDirectory.h"
#include "TestPaths.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace corvane::testing {

nlohmann::json readWithPythonEmail(std::string_view message)
{
    TemporaryDirectory directory;
    const std::filesystem::path file = directory.path() / "message.eml";
    // The unnamed stream closes at the end of this statement, so the bytes are on file before the
    // script starts; binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << message;
    // Every part of the command is ours: the interpreter, a file of the tree and a temporary file.
    const std::string command = std::string("'") + CORVANE_PYTHON3 + "' '" + sourcePath("tests/support/read_message.py")
        + "' '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    if (pipe) {
        char buffer[4096];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
            output.append(buffer, read);
        }
    }
    // With exceptions off, empty or malformed output gives a discarded value, which becomes null.
    nlohmann::json parsed = nlohmann::json::parse(output, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

}  // namespace corvane::testing
