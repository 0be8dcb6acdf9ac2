#pragma once
// The form file: one self-contained JSON document per form (UTF-8), images embedded as
// base64, so a copy of the file byte for byte is a complete copy of the form.
//
//   { "format": "Corrindel form", "version": 1, "title": "...",
//     "page": { "width": 8.5, "height": 11, "orientation": "portrait", "paperCode": 1 },
//     "margins": { "left": 0.5, "top": 0.5, "right": 0.5, "bottom": 0.5 },
//     "bands": [ { "kind": "master", "name": "...", "connection": "Invoice", "height": 1.5,
//                  "newPage": true, "visibleWhen": {...}, "items": [ {...} ] } ] }
//
// Every key but "format", "version" and "bands" may be left out (the model's defaults).
// The reader trusts nothing: sizes, nesting, counts, numbers and names are bounded, and an
// unknown key or value is an error, so a damaged file is never half understood. A file of
// a newer version is refused rather than guessed at. A form is written with the oldest version
// that holds it: 2 only for one with paragraphs.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/forms/form.h"

namespace report::forms {

inline constexpr int kFormFileVersion = 2;  // the newest this program reads
inline constexpr std::size_t kLargestFormFile = 32u << 20;

// A form file that cannot be read or written; what() names the file and what is wrong.
class FormFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `source` names the bytes in messages (the file name).
Form ParseForm(std::string_view bytes, const std::string& source);
std::string SerializeForm(const Form& form);

// Items on their own, as the designer's clipboard carries them between forms:
//   { "format": "Corrindel form items", "version": 1, "items": [ {...} ] }
// read with the same checks as the items of a form file.
std::string SerializeItems(const std::vector<FormItem>& items);
std::vector<FormItem> ParseItems(std::string_view bytes, const std::string& source);

// The file's bytes, bounded by kLargestFormFile.
std::string ReadFormBytes(const std::filesystem::path& path);
Form ReadFormFile(const std::filesystem::path& path);
// Written whole through a temporary file and a rename: an interrupted save keeps the old form.
void WriteFormFile(const std::filesystem::path& path, const Form& form);

}  // namespace report::forms
