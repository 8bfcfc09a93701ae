"""Prints how Python's email package (policy=default) reads a message file, as JSON, for the tests
of outgoing mail (PythonEmail.h).

"names" lists the header names in order, "headers" holds each header's text as read, "headerDefects" the defects found in each header,
"addresses" the [display name, address] pairs of the address headers, and "body" the part tree:
every part with its content type, disposition, file name, Content-ID and decoded content (text
as text, anything else as hex), and the defects the parser found.
"""
import email
import email.policy
import json
import sys


def describe(part):
    entry = {
        "type": part.get_content_type(),
        "defects": [type(defect).__name__ for defect in part.defects],
    }
    if part.is_multipart():
        entry["parts"] = [describe(child) for child in part.iter_parts()]
        return entry
    disposition = part.get_content_disposition()
    if disposition:
        entry["disposition"] = disposition
    if part.get_filename() is not None:
        entry["filename"] = part.get_filename()
    if part["Content-ID"] is not None:
        entry["contentId"] = str(part["Content-ID"])
    if part.get_content_maintype() == "text":
        entry["text"] = part.get_content()
    else:
        entry["hex"] = part.get_content().hex()
    return entry


def main():
    with open(sys.argv[1], "rb") as source:
        message = email.message_from_binary_file(source, policy=email.policy.default)
    headers = {}
    header_defects = {}
    for name in ("From", "To", "Cc", "Bcc", "Subject", "Date", "Message-ID", "In-Reply-To", "References"):
        if message[name] is not None:
            headers[name] = str(message[name])
            header_defects[name] = [type(defect).__name__ for defect in message[name].defects]
    addresses = {}
    for name in ("From", "To", "Cc", "Bcc"):
        if message[name] is not None:
            addresses[name] = [[a.display_name, a.addr_spec] for a in message[name].addresses]
    body = describe(message)
    json.dump({"names": list(message.keys()), "headers": headers, "headerDefects": header_defects, "addresses": addresses, "body": body}, sys.stdout, ensure_ascii=False)


main()
