/*
 * Brings files and images into a draft and takes them out again. A file is first copied into the
 * draft's folder; the copy then becomes either an ordinary attachment or, for an image in a rich
 * body, an inline image that the editor shows under the attachment's id. Images that reached the
 * body another way are written to the folder afterwards and given such an id. The attachment list,
 * the inline image map and the draft's folder path are shared with loading and saving, so changes
 * here end by asking for a save, except when images are adopted.
 */
#include "Compose/ComposeController.h"

#include "Compose/DraftFiles.h"
#include "Platform/Ascii.h"
#include "Platform/Demangle.h"
#include "Platform/FileNames.h"
#include "Platform/Log.h"
#include "Platform/TypeCatalog.h"
#include "Platform/Uuid.h"

#include <fstream>
#include <typeinfo>

namespace corvane {

namespace {

// Limits the size an image is shown at in the editor; the copied file keeps its own dimensions.
constexpr int widestImage = 480;
constexpr std::string_view pastedImageName = "bild.png";

// The content id is also what load() goes by to tell an inline image from an ordinary attachment.
std::string newContentId()
{
    return Ascii::lowercased(Uuid::random()) + "@corvane";
}

std::string newId()
{
    return Ascii::uppercased(Uuid::random());
}

// The type a file name's extension names, else `fallback`.
std::string mimeTypeOf(const std::filesystem::path& name, std::string_view fallback)
{
    // The extension includes its dot, so a name ending in a bare "." has size 1 and gets the
    // fallback.
    const std::string extension = name.extension().string();
    if (extension.size() > 1) {
        if (auto type = TypeCatalog::system().typeForExtension(extension.substr(1))) {
            return *type;
        }
    }
    return std::string(fallback);
}

// Logs the exception's type rather than its what(), which for a filesystem error can contain file
// paths.
void logCopyFailure(const std::exception& error)
{
    Log::error("compose", "Bilagan kunde inte kopieras: " + demangledName(typeid(error)).value_or("std::exception"));
}

// A file that cannot be opened gives empty bytes, not an exception.
Bytes readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* first = reinterpret_cast<const std::byte*>(data.data());
    return Bytes(first, first + data.size());
}

}  // namespace

// An attachment is held in one of the two collections, not both, so nothing is counted twice.
std::int64_t ComposeController::totalAttachmentBytes() const
{
    std::int64_t total = 0;
    for (const auto& attachment : attachments_) {
        total += attachment.size;
    }
    for (const auto& [key, image] : inlineImages_) {
        total += image.size;
    }
    return total;
}

std::optional<DraftFiles> ComposeController::draftFiles() const
{
    const auto drafts = services_.host.draftsDirectory();
    return drafts ? std::optional(DraftFiles(*drafts)) : std::nullopt;
}

std::optional<std::filesystem::path> ComposeController::draftDirectory()
{
    const std::optional<DraftFiles> files = draftFiles();
    if (!files) {
        return std::nullopt;
    }
    // The stored path is outside input: a file is only ever written into a draft folder.
    if (draft_.filesDirectory && files->isDraftFolder(*draft_.filesDirectory)) {
        return std::filesystem::path(*draft_.filesDirectory);
    }
    // The new folder is recorded in the draft, so the next call finds it and later files land in
    // the same place. When the host gives none, the recorded path stays as it was.
    auto directory = services_.host.newDraftDirectory();
    if (directory) {
        draft_.filesDirectory = directory->string();
    }
    return directory;
}

std::optional<DraftAttachment> ComposeController::copyIntoDraft(const std::filesystem::path& file)
{
    const auto directory = draftDirectory();
    if (!directory) {
        return std::nullopt;
    }
    const std::string name = safeFilename(file.filename().string());
    // Each copy gets a folder of its own, so two files both named "a.pdf" keep their names without
    // colliding; copy_file would throw on an existing target.
    const auto folder = *directory / Uuid::random();
    const auto copy = folder / name;
    try {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(file, copy);
    } catch (const std::exception& error) {
        logCopyFailure(error);
        return std::nullopt;
    }
    // A size that cannot be read is stored as 0 and does not cost the user the attachment.
    std::error_code unreadable;
    const auto size = std::filesystem::file_size(copy, unreadable);
    return DraftAttachment{newId(), name, mimeTypeOf(file.filename(), "application/octet-stream"), std::nullopt,
        copy.string(), unreadable ? 0 : static_cast<std::int64_t>(size)};
}

// One failed copy does not stop the rest: of three files where the second fails, two are added and
// the error key is set.
void ComposeController::addFiles(const std::vector<std::filesystem::path>& files, bool inlineInText)
{
    for (const auto& file : files) {
        auto attachment = copyIntoDraft(file);
        if (!attachment) {
            assign(errorKey_, std::optional<std::string>("compose.error.attachment"));
            continue;
        }
        // An image goes into the text only when the body is rich and the host can tell its size.
        // Otherwise it falls through and becomes an ordinary attachment.
        if (inlineInText && !isPlain_
            && TypeCatalog::system().conforms(attachment->mimeType, TypeCatalog::Category::image)) {
            if (const auto size = services_.host.imageSize(attachment->path)) {
                // The content id is set before the map takes its copy, and the map entry exists
                // before the editor shows the image, so adoptImages() recognises the key and does
                // not store the image again.
                attachment->contentId = newContentId();
                inlineImages_[attachment->id] = *attachment;
                insertInline(*attachment, *size);
                continue;
            }
        }
        attachments_.push_back(*attachment);
        // push_back does not go through assign(), so the change has to be announced here.
        if (changed) {
            changed();
        }
    }
    scheduleSave(false);
}

void ComposeController::insertInline(const DraftAttachment& attachment, ComposeHost::ImageSize size)
{
    if (!editor_) {
        return;
    }
    if (size.width > widestImage) {
        // The height is scaled before the width is overwritten, as it needs the old width: 960 x
        // 600 becomes 600 * 480 / 960 = 300 high and 480 wide.
        size.height = size.height * widestImage / size.width;
        size.width = widestImage;
    }
    // The editor gets the bytes as well as the key, so the image can be stored anew if its map
    // entry is dropped and undo brings it back.
    editor_->insertImage({attachment.id, attachment.filename, readFile(attachment.path)}, size.width, size.height);
    bodyDidChange();
}

// The entry is matched by id, but the check against the saved draft goes by path, since what
// matters there is whether the stored draft still names the file.
void ComposeController::removeAttachment(DraftAttachment attachment)
{
    std::vector<DraftAttachment> kept;
    std::copy_if(attachments_.begin(), attachments_.end(), std::back_inserter(kept),
        [&](const DraftAttachment& each) { return each.id != attachment.id; });
    assign(attachments_, std::move(kept));
    // A file the saved draft lists stays until the save that drops it has committed: a crash in
    // between must not leave a stored draft naming a file that is gone.
    const bool saved = std::any_of(draft_.attachments.begin(), draft_.attachments.end(),
        [&](const DraftAttachment& each) { return each.path == attachment.path; });
    if (const std::optional<DraftFiles> files = draftFiles(); !saved && files) {
        files->removeFile(draft_.filesDirectory, attachment.path);
    }
    scheduleSave(true);
}

bool ComposeController::isMissing(const DraftAttachment& attachment) const
{
    const std::optional<DraftFiles> files = draftFiles();
    return !files || !files->holds(draft_.filesDirectory, attachment.path);
}

// Gives every body image that carries bytes but has no known key a file, an inline entry and a
// key. The loop walks a copy of the body, so changing the editor's images along the way does not
// disturb it.
void ComposeController::adoptImages()
{
    if (!editor_ || isPlain_) {
        return;
    }
    const RichBody current = editor_->body();
    std::size_t ordinal = 0;
    for (const auto& paragraph : current.paragraphs) {
        for (const auto& run : paragraph.runs) {
            if (!run.image) {
                continue;
            }
            // Counted before any skip, because setImage() addresses images by their position among
            // all images: with a known image first and a pasted one second, the pasted one is 1.
            const std::size_t at = ordinal++;
            const auto& image = *run.image;
            // Pasted image data has no key; an image the editor's undo brought back, or one of a
            // stored body, names an inline image the draft no longer holds. Both are stored anew
            // from the bytes they carry, so no image of the body is missing from the mail.
            if ((image.key && inlineImages_.contains(*image.key)) || image.bytes.empty()) {
                continue;
            }
            const auto directory = draftDirectory();
            if (!directory) {
                continue;
            }
            const std::string name
                = image.filename.empty() ? std::string(pastedImageName) : safeFilename(image.filename);
            const auto folder = *directory / Uuid::random();
            // The error can be ignored: without the folder the file does not open, and the flush
            // check below catches that.
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            const auto file = folder / name;
            {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(image.bytes.data()),
                    static_cast<std::streamsize>(image.bytes.size()));
                // Opening and writing errors both show up here. The editor's image is then left
                // unchanged with its bytes, so a later call can try again.
                if (!out.flush()) {
                    continue;
                }
            }
            DraftAttachment adopted{newId(), name, mimeTypeOf(file.filename(), "image/png"), newContentId(),
                file.string(), static_cast<std::int64_t>(image.bytes.size())};
            inlineImages_[adopted.id] = adopted;
            // With the new key in place, the next call finds the image in the map and passes over
            // it.
            editor_->setImage(at, {adopted.id, image.filename, image.bytes});
        }
    }
}

}  // namespace corvane
