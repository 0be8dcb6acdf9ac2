/*
 * Turns a Form into pages by walking the master connection's rows: each accepted row prints the
 * master band, then each detail band over its own rows along with any group footers between them,
 * and the footers that close the whole run print once at the end. FormRunner gathers connections,
 * parameters and a go-on callback, and each Run builds a fresh RunOnce whose constructor parses
 * every template and checks every reference before any row is read. A band is drawn into pieces
 * positioned from the band's top, sorted by top, then placed on the page, breaking to a new page
 * where a piece would pass the body's bottom. Sums are kept per connection object, reset as each
 * detail loop starts and added as each row prints. Template, overflow and conversion errors leave
 * Run as FormRunError naming the form's file.
 */
#include "report/forms/form_runner.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "platform/data/number_format.h"
#include "report/fonts.h"
#include "report/forms/barcode.h"
#include "report/forms/form_text.h"
#include "report/report_file.h"

namespace report::forms {

namespace {

using data::Currency;

// Connection names with a special meaning in references: Param reads a run parameter, Page the
// page number or count.
constexpr char kParam[] = "Param";
constexpr char kPage[] = "Page";

// A drawn piece of a band, `top` and `bottom` in inches from the band's top; the item's own
// vertical positions are band-relative too until the piece is placed on a page.
struct Piece {
  double top, bottom;
  Item item;
};

// Lines carry two vertical ends and every other item kind a single y; both are moved by dy inches.
void ShiftDown(Item& item, double dy) {
  std::visit(
      [dy](auto& i) {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, LineItem>) {
          i.y1 += dy;
          i.y2 += dy;
        } else {
          i.y += dy;
        }
      },
      item);
}

// Trailing zeros and then a bare decimal point are removed, so "12.5000" becomes "12.5" and
// "3.0000" becomes "3".
std::string NumberText(Currency n) {
  std::string s = n.ToString(4);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Blank text (only spaces, tabs, CR, LF), a zero number, date 0 and false all count as empty;
// Empty/NotEmpty conditions, the yesno format and text-to-number rely on this.
bool IsEmpty(const FieldValue& v) {
  switch (v.type) {
    case FieldValue::Type::Text: return v.text.find_first_not_of(" \t\r\n") == std::string::npos;
    case FieldValue::Type::Number: return v.number.Units() == 0;
    case FieldValue::Type::Date: return v.date == 0;
    case FieldValue::Type::Boolean: return !v.flag;
  }
  return true;
}

// Booleans give 1 or 0 (kScale units are one whole), dates never give a number, blank text gives
// zero and other text gives whatever Currency::Parse returns.
std::optional<Currency> AsNumber(const FieldValue& v) {
  switch (v.type) {
    case FieldValue::Type::Number: return v.number;
    case FieldValue::Type::Boolean: return Currency::FromUnits(v.flag ? Currency::kScale : 0);
    case FieldValue::Type::Date: return std::nullopt;
    case FieldValue::Type::Text:
      if (IsEmpty(v)) return Currency();
      return Currency::Parse(v.text);
  }
  return std::nullopt;
}

// "date" prints dates (0 as blank), text as it stands and anything else blank; "yesno" goes by
// IsEmpty; otherwise text without a format stays text, dates print as dates, booleans without a
// format use the default true and false texts, and numbers go through FormatMoney, NumberText or
// the FormatNumber pattern, e.g. 2.5 with "0.00".
std::string Format(const FieldValue& v, const std::string& format) {
  if (format == "date") {
    if (v.type == FieldValue::Type::Date) return v.date == 0 ? std::string() : data::DateToStr(v.date);
    return v.type == FieldValue::Type::Text ? v.text : std::string();
  }
  if (format == "yesno") return IsEmpty(v) ? "No" : "Yes";
  if (v.type == FieldValue::Type::Text && (format.empty() || IsEmpty(v))) return v.text;
  if (v.type == FieldValue::Type::Date) return v.date == 0 ? std::string() : data::DateToStr(v.date);
  if (v.type == FieldValue::Type::Boolean && format.empty()) {
    const auto& s = data::DefaultFormatSettings();
    return v.flag ? s.trueText : s.falseText;
  }
  const std::optional<Currency> n = AsNumber(v);
  if (!n) return v.text;  // a text that is no number keeps its text under a number format
  if (format == "money" || (format.empty() && v.money)) return data::FormatMoney(*n);
  if (format.empty()) return NumberText(*n);
  return data::FormatNumber(format, *n);
}

// The colour of a FontSpec is not part of the key, so fonts differing only in colour share one
// TextMeasure.
struct FontKey {
  std::string name;
  double points;
  bool bold;
  auto operator<=>(const FontKey&) const = default;
};

using Connections = std::map<std::string, DataConnection*, std::less<>>;

// The names a form uses, resolved against the connections supplied.
class References {
 public:
  // Holds references, not copies: the form, file name and connections must outlive it.
  References(const Form& form, const std::string& file, const Connections& connections)
      : form_(form), file_(file), connections_(connections) {}

  // The exact name is tried first, then with "CXN" in front, so a form naming "Invoice" finds a
  // connection added as "CXNInvoice"; null when neither exists.
  DataConnection* find(const std::string& name) const {
    if (const auto it = connections_.find(name); it != connections_.end()) return it->second;
    if (const auto it = connections_.find("CXN" + name); it != connections_.end()) return it->second;
    return nullptr;
  }
  DataConnection& connection(const std::string& name) const {
    DataConnection* c = find(name);
    if (!c) throw FormRunError("The form \"" + file_ + "\" uses the data connection \"" + name + "\", which is not there.");
    return *c;
  }

  // Param fields are not checked, since value() reads a missing parameter as empty text; Page
  // allows only Number and Count; any other connection must list the field among its FieldNames.
  void checkRef(const FieldRef& ref) const {
    if (ref.connection == kParam) return;
    if (ref.connection == kPage) {
      if (ref.field != "Number" && ref.field != "Count")
        throw FormRunError("The form \"" + file_ + "\" uses \"" + ref.text() + "\"; pages have Number and Count.");
      return;
    }
    const auto names = connection(ref.connection).FieldNames();
    if (std::find(names.begin(), names.end(), ref.field) == names.end())
      throw FormRunError("The form \"" + file_ + "\" uses the field \"" + ref.text() + "\", which the connection does not supply.");
  }
  // A condition with no field always shows (see visible), so there is nothing to check.
  void checkCondition(const Condition& c) const {
    if (!c.field.empty()) checkRef(ParseFieldReference(c.field));
  }

 protected:
  const Form& form_;
  const std::string& file_;  // names the form in messages
  const Connections& connections_;
};

// One run of a form: the pages being drawn, the sums and the connections' positions.
class RunOnce : References {
 public:
  // compile() runs here, so a missing connection or field throws before any row is read;
  // parameters, go-on and sink are held by reference and live in Run's frame.
  RunOnce(const Form& form, const std::string& file, const Connections& connections,
          const std::map<std::string, std::string, std::less<>>& parameters, const std::function<bool(int)>& goOn,
          const std::function<void(Page&&)>& sink)
      : References(form, file, connections), parameters_(parameters), goOn_(goOn), sink_(sink) {
    compile();
  }

  // Only the first master band is used, and only bands after it are walked; page headers and
  // footers are drawn by startPage and endPage instead.
  int run() {
    const auto masterAt = std::find_if(form_.bands.begin(), form_.bands.end(),
                                       [](const Band& b) { return b.kind == BandKind::Master; });
    if (masterAt == form_.bands.end()) throw FormRunError("The form \"" + file_ + "\" has no master band.");
    const Band& master = *masterAt;
    DataConnection& rows = connection(master.connection);
    // The bands that print for each master row, and the footers that close the whole run.
    std::vector<const Band*> perRow, closing;
    const Band* group = &master;
    for (auto it = masterAt + 1; it != form_.bands.end(); ++it) {
      if (it->kind == BandKind::Detail) {
        group = &*it;
        perRow.push_back(group);
      } else if (it->kind == BandKind::GroupFooter) {
        // A footer naming no connection closes the latest group, the master only when no detail
        // precedes it; e.g. Master, Detail, GroupFooter("") puts the footer in perRow, printed
        // after each row's details.
        const bool closesMaster = it->connection.empty() ? group == &master : same(it->connection, master.connection);
        (closesMaster ? closing : perRow).push_back(&*it);
      }
    }

    // Rows failing ValidateRow are skipped; the page opens at the first accepted row, so no rows
    // means no page.
    for (first(rows); !rows.Eof(); next(rows)) {
      if (!accepted(rows)) continue;
      if (!pageOpen_) startPage();
      // The row is added before its band is drawn, so a Sum on the master band includes the
      // current row.
      add(master.connection);
      band(master);
      for (const Band* b : perRow) {
        if (b->kind == BandKind::GroupFooter) {
          band(*b);
          continue;
        }
        DataConnection& details = connection(b->connection);
        // Detail sums restart for each master row, so a footer's Sum covers only that row's
        // details.
        reset(b->connection);
        for (first(details); !details.Eof(); next(details)) {
          if (!accepted(details)) continue;
          add(b->connection);
          band(*b);
        }
      }
      // A master band with newPage ends the page after each row; the next accepted row opens the
      // next page.
      if (master.newPage) endPage();
      ++forms_;
      ask();
    }
    // No row was accepted: no page is sent and the closing footers do not print.
    if (pages_ == 0 && !pageOpen_) return 0;  // every qualifying row opens a page
    // When the last row ended its page, the closing footers get a page of their own.
    if (!closing.empty() && !pageOpen_) startPage();
    for (const Band* b : closing) band(*b);
    endPage();
    return pages_;
  }

 private:
  // Kept by the item's address, so the form must not change or move during the run.
  struct Compiled {
    Template text;
  };
  // money takes the flag of the last value added.
  struct Sum {
    FieldRef ref;  // by the connection's added name
    Currency sum;
    bool money;
  };

  // The go-on question, put after each form and every so many steps of drawing one.
  void ask() {
    // goOn is told how many forms are done; false raises FormRunCancelled, which Run does not
    // catch.
    steps_ = 0;
    if (goOn_ && !goOn_(forms_)) throw FormRunCancelled();
  }
  void step() {
    // Word wrapping, item drawing and piece placing each count a step, so the question is also
    // asked within one long form.
    if (++steps_ == FormRunner::kStepsBetweenQuestions) ask();
  }

  // Two names match only when both resolve to the same existing connection; two unknown names both
  // give null and do not match.
  bool same(const std::string& a, const std::string& b) const { return find(a) == find(b) && find(a); }

  // The moves of a connection; each forgets the values read of every row, as a detail's
  // values may follow its master's row.
  void first(DataConnection& c) {
    c.First();
    rowValues_.clear();
  }
  void next(DataConnection& c) {
    c.Next();
    rowValues_.clear();
  }
  bool accepted(DataConnection& c) {
    const bool ok = c.ValidateRow();
    rowValues_.clear();
    return ok;
  }

  // Walks the whole expression tree; summing Page is refused here rather than while printing.
  void checkExpr(const Expr& e) const {
    if (e.op == Expr::Op::Field || e.op == Expr::Op::Sum) checkRef(e.ref);
    if (e.op == Expr::Op::Sum && e.ref.connection == kPage) throw FormRunError("Page numbers cannot be summed.");
    for (const Expr& a : e.args) checkExpr(a);
  }
  // Parses every template and condition once and checks every reference before any row is read.
  void compile() {
    for (const Band& b : form_.bands) {
      compileCondition(b.visibleWhen);
      // Master and detail bands must name a connection that is there, even with no items.
      if (b.kind == BandKind::Master || b.kind == BandKind::Detail) connection(b.connection);
      for (const FormItem& it : b.items) {
        compileCondition(it.visibleWhen);
        // Every item's text is parsed, whatever its kind; a bar code's data is a template too.
        Template t = ParseTemplate(it.text);
        for (const Segment& s : t)
          if (s.hasValue) checkExpr(s.expr);
        std::vector<FieldRef> sums;
        CollectSums(t, sums);
        for (const FieldRef& r : sums) {
          // Keyed by connectionKey, so "Detail" and "CXNDetail" in one form share one sum.
          const FieldRef key{connectionKey(r.connection), r.field};
          if (std::find_if(sums_.begin(), sums_.end(), [&](const Sum& s) { return s.ref == key; }) == sums_.end())
            sums_.push_back({key, Currency(), false});
        }
        compiled_.emplace(&it, Compiled{std::move(t)});
      }
    }
  }

  void compileCondition(const Condition& c) {
    checkCondition(c);
    if (!c.field.empty()) conditions_.emplace(&c, ParseFieldReference(c.field));
  }

  // Sums are kept per connection object, whatever name the form used for it.
  std::string connectionKey(const std::string& name) const {
    const DataConnection* c = find(name);
    for (const auto& [key, value] : connections_)
      if (value == c) return key;
    return name;
  }
  void reset(const std::string& name) {
    const std::string key = connectionKey(name);
    for (Sum& s : sums_)
      if (s.ref.connection == key) s.sum = Currency();
  }
  // Reads the summed field of the current row; blank text adds zero, other text that is no number
  // throws.
  void add(const std::string& name) {
    const std::string key = connectionKey(name);
    for (Sum& s : sums_) {
      if (s.ref.connection != key) continue;
      const FieldValue v = value(s.ref);
      const std::optional<Currency> n = AsNumber(v);
      if (!n) throw FormRunError("The field \"" + s.ref.text() + "\" is summed but holds \"" + v.text + "\", which is no number.");
      s.sum += *n;
      s.money = v.money;
    }
  }

  // A missing parameter is empty text; Page.Count gives the text kPageCountToken, and Page.Number
  // is pages_ + 1 because pages_ counts the pages already sent, e.g. 3 while drawing the third
  // page.
  FieldValue value(const FieldRef& ref) const {
    if (ref.connection == kParam) {
      const auto it = parameters_.find(ref.field);
      return FieldValue::Text(it == parameters_.end() ? std::string() : it->second);
    }
    if (ref.connection == kPage) {
      if (ref.field == "Count") return FieldValue::Text(kPageCountToken);
      return FieldValue::Number(Currency::FromUnits(static_cast<std::int64_t>(pages_ + 1) * Currency::kScale));
    }
    auto named = named_.find(ref.connection);
    // The form's name is resolved once and kept in named_; value() is const, hence the mutable
    // caches.
    if (named == named_.end()) named = named_.emplace(ref.connection, &connection(ref.connection)).first;
    auto& values = rowValues_[named->second];
    if (const auto it = values.find(ref.field); it != values.end()) return it->second;
    std::optional<FieldValue> v = named->second->Value(ref.field);
    if (!v) throw FormRunError("The data connection \"" + ref.connection + "\" has no field \"" + ref.field + "\".");
    return values.emplace(ref.field, std::move(*v)).first->second;
  }

  // Returns no value, printed as nothing, when a division by zero occurs anywhere below; a field
  // holding no number throws; Sum gives the running total as it stands.
  std::optional<Currency> evaluate(const Expr& e) const {
    switch (e.op) {
      case Expr::Op::Number: return e.number;
      case Expr::Op::Field: {
        const FieldValue v = value(e.ref);
        const std::optional<Currency> n = AsNumber(v);
        if (!n) throw FormRunError("The field \"" + e.ref.text() + "\" holds \"" + v.text + "\", which is no number.");
        return n;
      }
      case Expr::Op::Sum: return sum(e.ref).sum;
      case Expr::Op::Neg: {
        const auto a = evaluate(e.args[0]);
        return a ? std::optional(-*a) : std::nullopt;
      }
      default: break;
    }
    const auto a = evaluate(e.args[0]), b = evaluate(e.args[1]);
    if (!a || !b) return std::nullopt;
    switch (e.op) {
      case Expr::Op::Add: return *a + *b;
      case Expr::Op::Sub: return *a - *b;
      case Expr::Op::Mul: return *a * *b;
      default: return b->Units() == 0 ? std::nullopt : std::optional(*a / *b);  // blank for a division by zero
    }
  }

  // Relies on compile() having registered every Sum in the form under the same key.
  const Sum& sum(const FieldRef& ref) const {
    const FieldRef key{connectionKey(ref.connection), ref.field};
    return *std::find_if(sums_.begin(), sums_.end(), [&](const Sum& s) { return s.ref == key; });
  }

  // An expression is money when any field or sum in it holds money; number literals never are.
  bool isMoney(const Expr& e) const {
    if (e.op == Expr::Op::Sum) return sum(e.ref).money;
    if (e.op == Expr::Op::Field) return value(e.ref).money;
    return std::any_of(e.args.begin(), e.args.end(), [&](const Expr& a) { return isMoney(a); });
  }

  // A plain field placeholder formats its raw value; an expression is formatted as a number
  // carrying its money flag, and one without a value adds only its literal.
  std::string fill(const Template& t) const {
    std::string out;
    for (const Segment& s : t) {
      out += s.literal;
      if (!s.hasValue) continue;
      if (!s.isExpr) {
        out += Format(value(s.expr.ref), s.format);
        continue;
      }
      if (const auto n = evaluate(s.expr)) out += Format(FieldValue::Number(*n, isMoney(s.expr)), s.format);
    }
    return out;
  }

  // Empty and NotEmpty go by IsEmpty; otherwise a non-text value compares as a number when both
  // sides parse, else as formatted text by bytes, so number 10 > "9" holds but text "10" sorts
  // before "9". Greater is the remaining case.
  bool visible(const Condition& c) const {
    if (c.field.empty()) return true;
    const FieldValue v = value(conditions_.at(&c));
    switch (c.op) {
      case CompareOp::Empty: return IsEmpty(v);
      case CompareOp::NotEmpty: return !IsEmpty(v);
      default: break;
    }
    int order;
    const auto a = AsNumber(v), b = Currency::Parse(c.value);
    if (v.type != FieldValue::Type::Text && a && b) {
      order = *a < *b ? -1 : *b < *a ? 1 : 0;
    } else {
      const std::string text = Format(v, {});
      order = text.compare(c.value) < 0 ? -1 : text == c.value ? 0 : 1;
    }
    switch (c.op) {
      case CompareOp::Equal: return order == 0;
      case CompareOp::NotEqual: return order != 0;
      case CompareOp::Less: return order < 0;
      default: return order > 0;
    }
  }

  // Measurements are built once per font at kMeasureDpi; the returned reference stays valid for
  // the run.
  const TextMeasure& measure(const FontSpec& f) {
    const FontKey key{f.name, f.points, f.bold};
    auto it = measures_.find(key);
    if (it == measures_.end()) it = measures_.emplace(key, std::make_unique<TextMeasure>(f, kMeasureDpi)).first;
    return *it->second;
  }

  // The text's lines: its own line breaks, and when wrapped (a paragraph always is) words
  // carried to the next line where they pass the width (a word longer than the width is
  // broken where it must).
  std::vector<QString> lines(const QString& text, const FormItem& it) {
    const bool wrap = it.wrap || it.kind == ItemKind::Paragraph;
    std::vector<QString> out;
    const TextMeasure& m = measure(it.font);
    QString normal = text;
    // CRLF and a lone CR both become LF before splitting into paragraphs.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    for (const QString& paragraph : normal.split(QChar('\n'))) {
      // A paragraph that fits, or any paragraph when not wrapping, is kept whole even if wider
      // than the item.
      if (!wrap || m.width(paragraph) <= it.width) {
        out.push_back(paragraph);
        continue;
      }
      QString line;
      // Splitting on single spaces keeps an empty word for each extra space.
      for (const QString& word : paragraph.split(QChar(' '))) {
        step();
        const QString candidate = line.isEmpty() ? word : line + ' ' + word;
        if (m.width(candidate) <= it.width) {
          line = candidate;
          continue;
        }
        if (!line.isEmpty()) out.push_back(line);
        // Measures prefixes only, so a very long word costs its lines, not its length squared.
        line = word;
        for (;;) {
          step();
          // fit starts at 1, so every line takes at least one character even when one is wider
          // than the item; e.g. with room for four, "abcdefghij" gives "abcd" and "efgh", and "ij"
          // stays open for the next word.
          qsizetype fit = 1;
          while (fit < line.size() && m.width(line.left(fit + 1)) <= it.width) ++fit;
          if (fit >= line.size()) break;
          out.push_back(line.left(fit));
          line = line.mid(fit);
        }
      }
      // The last line is kept even when empty, so a blank paragraph still takes a line's height.
      out.push_back(line);
    }
    return out;
  }

  // The band's pieces, laid out from its top; returns the band's height (grown by its texts).
  double draw(const Band& band, std::vector<Piece>& pieces) {
    const double left = form_.margins.left;
    // The band's own height is the minimum; a text that is not a paragraph grows it to its last
    // line's bottom.
    double height = band.height;
    for (const FormItem& it : band.items) {
      step();
      if (!visible(it.visibleWhen)) continue;
      const double x = left + it.x;
      switch (it.kind) {
        case ItemKind::Text:
        case ItemKind::Paragraph: {
          const TextMeasure& m = measure(it.font);
          // The x the text is anchored at: left edge, middle or right edge by justification.
          const double anchor = it.justify == Justify::Left ? x : it.justify == Justify::Center ? x + it.width / 2 : x + it.width;
          const QString text = QString::fromStdString(fill(compiled_.at(&it).text));
          if (text.isEmpty()) break;  // nothing to print takes no room
          // A paragraph keeps to its rectangle: the lines below its bottom are cut off.
          const bool boxed = it.kind == ItemKind::Paragraph;
          double top = it.y;
          for (const QString& line : lines(text, it)) {
            // The 1e-9 allowance keeps a line ending exactly on the paragraph's bottom.
            if (boxed && top + m.lineHeight() > it.y + it.height + 1e-9) break;
            // Empty lines add no piece but still move the next line down; a TextItem's y is its
            // baseline, top plus ascent.
            if (!line.isEmpty())
              pieces.push_back({top, top + m.lineHeight(), TextItem{anchor, top + m.ascent(), it.justify, it.font, line.toStdString()}});
            top += m.lineHeight();
          }
          if (!boxed) height = std::max(height, top);
          break;
        }
        case ItemKind::Line: {
          // The piece spans the line's upper to lower end whatever its direction; y 0.5 and height
          // -0.2 give 0.3 to 0.5.
          const double top = std::min(it.y, it.y + it.height);
          pieces.push_back({top, top + std::fabs(it.height), LineItem{x, it.y, x + it.width, it.y + it.height, it.color, it.penWidth}});
          break;
        }
        case ItemKind::Box:
          pieces.push_back({it.y, it.y + it.height,
                            BoxItem{x, it.y, it.width, it.height, it.sides, static_cast<std::uint8_t>(it.shade), it.color, it.penWidth}});
          break;
        case ItemKind::Image:
          pieces.push_back({it.y, it.y + it.height, ImageItem{x, it.y, it.width, it.height, it.image}});
          break;
        case ItemKind::Barcode: {
          const std::string data = fill(compiled_.at(&it).text);
          std::vector<Item> bars;
          try {
            DrawBarcode(it.barcode, data, {x, it.y, it.width, it.height}, it.showText, it.font, bars);
          } catch (const BarcodeError& e) {
            throw FormRunError("The form \"" + file_ + "\" cannot print its bar code: " + e.what());
          }
          // Every bar takes the bar code's whole rectangle as its extent, so a bar code is never
          // split across pages.
          for (Item& bar : bars) pieces.push_back({it.y, it.y + it.height, std::move(bar)});
          break;
        }
      }
    }
    // In the order of their tops. The indexes are sorted, not the pieces: a band of many long
    // texts has hundreds of thousands, each moved once rather than at every step of a sort.
    std::vector<std::size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps pieces with equal tops in drawing order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pieces[a].top < pieces[b].top; });
    std::vector<Piece> sorted;
    sorted.reserve(pieces.size());
    for (const std::size_t i : order) sorted.push_back(std::move(pieces[i]));
    pieces = std::move(sorted);
    return height;
  }

  // Used for page headers and footers, which are placed whole at y with no page breaking.
  void place(std::vector<Piece>& pieces, double y) {
    for (Piece& p : pieces) {
      ShiftDown(p.item, y);
      page_.items.push_back(std::move(p.item));
    }
  }

  // Stacks every visible band of the kind from y and returns the y below the last; with draw_
  // false they are only measured, their visibility judged on the current row.
  double fixedBands(BandKind kind, double y, bool draw_) {
    for (const Band& b : form_.bands) {
      if (b.kind != kind || !visible(b.visibleWhen)) continue;
      std::vector<Piece> pieces;
      const double h = draw(b, pieces);
      if (draw_) place(pieces, y);
      y += h;
    }
    return y;
  }

  void startPage() {
    page_ = Page();
    pageOpen_ = true;
    // Headers stack from the top margin; footers are only measured here, to reserve their room
    // above the bottom margin.
    bodyTop_ = y_ = fixedBands(BandKind::PageHeader, form_.margins.top, true);
    const double footers = fixedBands(BandKind::PageFooter, 0, false);
    bodyBottom_ = form_.page.height - form_.margins.bottom - footers;
    // Less than a tenth of an inch of body throws rather than breaking pages endlessly.
    if (bodyBottom_ - bodyTop_ < 0.1)
      throw FormRunError("The page header and footer of the form \"" + file_ + "\" leave no room for the body.");
  }

  void endPage() {
    if (!pageOpen_) return;
    // Footers are drawn from the body's bottom, so they sit directly above the bottom margin.
    fixedBands(BandKind::PageFooter, bodyBottom_, true);
    pageOpen_ = false;
    // Counted before the sink sees the page, so Page.Number in its footers is already drawn from
    // the earlier count.
    ++pages_;
    sink_(std::move(page_));
    page_ = Page();
  }

  void newPage() {
    endPage();
    startPage();
  }

  // A band in the body: on this page when it fits, else on the next; a band taller than a
  // whole page flows on, piece by piece, with the page header and footer on every page.
  void band(const Band& b) {
    if (!visible(b.visibleWhen)) return;
    std::vector<Piece> pieces;
    const double height = draw(b, pieces);
    // Moves to a new page only when the band does not fit, the page already holds body, and the
    // band would fit in an empty body; otherwise it flows from here.
    if (y_ + height > bodyBottom_ + 1e-9 && y_ > bodyTop_ && height <= bodyBottom_ - bodyTop_) newPage();
    double offset = 0;  // the band's part already placed on earlier pages
    for (Piece& p : pieces) {
      step();
      // A piece whose top lies after offset may start a page; the first piece of the new page, at
      // offset, is never moved on again. E.g. y_ 1, bottom 10, a piece from 8.5 to 9.5 passes, so
      // a page starts and offset 8.5 lands it at the body's top.
      if (y_ + (p.bottom - offset) > bodyBottom_ + 1e-9 && p.top > offset) {
        newPage();
        offset = p.top;
      }
      ShiftDown(p.item, y_ - offset);
      page_.items.push_back(std::move(p.item));
    }
    // Only the part of the band below offset is on this page.
    y_ += height - offset;
  }

  const std::map<std::string, std::string, std::less<>>& parameters_;
  const std::function<bool(int)>& goOn_;
  // forms_ counts finished master rows; steps_ counts steps since the last question.
  int forms_ = 0, steps_ = 0;
  const std::function<void(Page&&)>& sink_;
  std::map<const FormItem*, Compiled> compiled_;
  std::map<const Condition*, FieldRef> conditions_;
  // The current rows' values by connection, each read once however many items, conditions
  // and sums use it: a memo or a looked-up text costs the connection a read each time.
  mutable std::map<const DataConnection*, std::map<std::string, FieldValue, std::less<>>> rowValues_;
  mutable std::map<std::string, DataConnection*, std::less<>> named_;  // as the form names them
  std::vector<Sum> sums_;
  std::map<FontKey, std::unique_ptr<TextMeasure>> measures_;
  Page page_;
  bool pageOpen_ = false;
  int pages_ = 0;
  double y_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
};

}  // namespace

// Only the file name is kept, for messages.
FormRunner::FormRunner(const Form& form, const std::filesystem::path& file)
    : form_(form), file_(file.filename().string()) {}

// A second connection under the same name replaces the first; it is kept by pointer and must
// outlive every run.
void FormRunner::AddConnection(const std::string& name, DataConnection& connection) { connections_[name] = &connection; }

void FormRunner::SetParameter(const std::string& name, const std::string& value) { parameters_[name] = value; }

void FormRunner::SetGoOn(std::function<bool(int forms)> goOn) { goOn_ = std::move(goOn); }

// Checks one condition against the connections added so far, turning a bad field reference into a
// FormRunError.
void FormRunner::CheckCondition(const Condition& condition) const {
  try {
    References(form_, file_, connections_).checkCondition(condition);
  } catch (const TemplateError& e) {
    throw FormRunError(std::string("The condition cannot be used: ") + e.what() + ".");
  }
}

// Each run starts from scratch; FormRunError and FormRunCancelled pass through unchanged.
int FormRunner::Run(const std::function<void(Page&&)>& page) {
  try {
    return RunOnce(form_, file_, connections_, parameters_, goOn_, page).run();
  } catch (const TemplateError& e) {
    throw FormRunError("The form \"" + file_ + "\" has a bad placeholder: " + e.what());
  } catch (const std::overflow_error&) {
    throw FormRunError("A sum or calculation of the form \"" + file_ + "\" runs out of range.");
  } catch (const data::ConvertError& e) {
    throw FormRunError("The form \"" + file_ + "\" cannot print a value: " + e.what());
  }
}

std::optional<Document> FormRunner::RunToDocument() {
  Document doc{form_.title, form_.page, {}};
  // Zero pages means no document, not an empty one.
  if (Run([&doc](Page&& page) { doc.pages.push_back(std::move(page)); }) == 0) return std::nullopt;
  return doc;
}

int FormRunner::RunToReportFile(const std::filesystem::path& path) {
  // If Run throws, the writer is destroyed without Commit.
  std::unique_ptr<ReportFileWriter> writer;  // opened with the first page: no rows, no file
  const int pages = Run([&](Page&& page) {
    if (!writer) writer = std::make_unique<ReportFileWriter>(path, form_.title, form_.page);
    writer->AddPage(page);
  });
  if (writer) writer->Commit();
  return pages;
}

}  // namespace report::forms
