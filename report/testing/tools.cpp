/*
 * Shell helpers for tests that read the outputs with outside programs. Every command goes through
 * Run, which reads the whole standard output through popen and reports the exit status. Each
 * argument is wrapped by Quote as one single-quoted shell word. The PDF readers parse the printed
 * text with regular expressions and turn points into inches.
 */
#include "report/testing/tools.h"

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <sys/wait.h>

#include "ui/path_text.h"

namespace report::testing {

std::string Run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = ::pclose(pipe);
  // A failed popen, or a command that did not exit normally, such as one killed by a signal,
  // reports -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

bool HaveProgram(const std::string& name) {
  int status = 0;
  Run("command -v " + name + " >/dev/null 2>&1", status);
  return status == 0;
}

std::string Quote(const std::string& path) {
  std::string quoted = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int ConvertWithLibreOffice(const std::filesystem::path& folder, const std::string& file, const std::string& format) {
  // The -env:UserInstallation option takes a file URL, so the profile folder inside folder is
  // passed as one.
  const QUrl profile = QUrl::fromLocalFile(ui::fromPath(folder / "profile"));
  int status = 0;
  Run("cd " + Quote(folder.string()) + " && soffice " +
          Quote("-env:UserInstallation=" + profile.toString(QUrl::FullyEncoded).toStdString()) +
          " --headless --convert-to " + Quote(format) + " " + Quote(file) + " >/dev/null 2>&1",
      status);
  return status;
}

std::vector<PdfPage> PdfWords(const std::string& pdf) {
  int status = 0;
  const std::string html = Run("pdftotext -bbox " + Quote(pdf) + " - 2>/dev/null", status);
  std::vector<PdfPage> pages;
  static const QRegularExpression tag(
      R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  auto matches = tag.globalMatch(QString::fromStdString(html));
  while (matches.hasNext()) {
    const auto m = matches.next();
    // pdftotext gives points; dividing by 72 gives inches, so a width of 612 becomes 8.5.
    auto number = [&](int i) { return m.captured(i).toDouble() / 72; };
    if (m.capturedLength(1)) {
      pages.push_back({number(1), number(2), {}});
    } else if (!pages.empty()) {
      pages.back().words.push_back({m.captured(7).toStdString(), number(3), number(4), number(5), number(6)});
    }
  }
  return pages;
}

int PdfPageCount(const std::string& pdf) {
  int status = 0;
  const std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null", status);
  const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromStdString(info));
  // Returns -1 when pdfinfo fails or prints no page count.
  return status == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace report::testing
