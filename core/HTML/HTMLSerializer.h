#pragma once

#include "HTML/HTMLNode.h"

#include <string>

// HTML5 serialisation of our tree, in UTF-8, without pretty-printing.
namespace corvane::HTMLSerializer {

// The node with its subtree. Comments are written as comments; a document node writes its
// children.
std::string outerHTML(const HTMLNode& node);
void appendOuterHTML(std::string& out, const HTMLNode& node);

}  // namespace corvane::HTMLSerializer
