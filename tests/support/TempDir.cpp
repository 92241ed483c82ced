/*
 * Creates a randomly named folder and deletes it with its contents on destruction.
 */
#include "tests/support/TempDir.h"

#include <random>
#include <string>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path = std::filesystem::temp_directory_path() / ("quillory-test-" + std::to_string(rd()));
        std::error_code ec;
        // False when the folder already exists; another number is then drawn.
        if (std::filesystem::create_directory(path, ec)) {
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace testing_support
