#pragma once

#include "HTML/HTMLNode.h"

#include <span>
#include <string>

// HTML5 serialisation of our tree, in UTF-8, without pretty-printing.
namespace corvane::HTMLSerializer {

// The node with its subtree. Comments are written as comments; a document node writes its
// children.
std::string outerHTML(const HTMLNode& node);
void appendOuterHTML(std::string& out, const HTMLNode& node);

// A subtree's outer HTML, written before the rest, for instance on a thread of its own.
struct WrittenApart {
    const HTMLNode* node = nullptr;
    std::string html;
};
// As above, with the text of each subtree in `apart` (in document order, none inside another) put
// in its place rather than written again.
void appendOuterHTML(std::string& out, const HTMLNode& node, std::span<const WrittenApart> apart);

}  // namespace corvane::HTMLSerializer
