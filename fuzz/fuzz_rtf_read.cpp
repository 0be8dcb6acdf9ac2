// Reads arbitrary bytes as a rich-text memo, up to just past the longest memo (which is shown
// cut): whatever could be read, never a crash or a hang, and the document it gives writes
// back as RTF that reads to as many paragraphs. The seeds are small, so that the runs explore
// the reader rather than repeat one large note.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "company/layouts.h"
#include "ui/rtf_text.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > company::kLongestMemo + 1) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  QTextDocument document;
  ui::MemoToDocument(bytes, document);
  QTextDocument again;
  ui::MemoToDocument(ui::DocumentToRtf(document), again);
  if (again.blockCount() != document.blockCount()) std::abort();
  return 0;
}
