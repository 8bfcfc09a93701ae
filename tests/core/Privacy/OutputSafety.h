#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Reads a sanitiser output the way a browser would (parsing it again) and lists everything in
// it that could run script or load something: a test's and the fuzzer's independent check of
// the sanitiser. Empty when the document is safe.
std::vector<std::string> outputSafetyProblems(std::string_view html, bool allowRemoteImages);

// The document from the end of the head on: the part of the output that the message shaped.
std::string_view outputBody(std::string_view html);

}  // namespace corvane
