/*
 * Lays out the shipped invoice, statement and letter forms in code and writes them as form files.
 * Each form is a Form made of bands, and each band is a list of items placed in inches from the
 * band's top left by small item-building helpers. Invoice and Statement take a Paper kind. On
 * letterhead the layout leaves room at the top and drops the company block. On the multi-purpose
 * form it drops captions, headings and boxes and prints only the values. ShippedForms builds the
 * whole set together with each form's relative path, and WriteShippedForms writes that set below a
 * folder.
 */
#include "report/forms/shipped_forms.h"

#include "report/forms/form_file.h"

namespace report::forms {

namespace {

// Letter paper, half-inch margins: items run from x 0 to 7.5 inches.
constexpr double kWidth = 7.5;
constexpr double kInset = 0.06;  // between a box's side and the text inside it
constexpr double kLetterheadRoom = 1.75;  // left blank at the top for a printed letterhead

// Which stock a form is laid out for; Top and the captions flag in Invoice and Statement act on
// it.
enum class Paper { Blank, Letterhead, MultiPurpose };

// The item's height is one line of its font: points / 72 inches times 1.2 for line spacing. So 10
// points gives about 0.167 in and 16 points about 0.267 in.
FormItem Text(double x, double y, double width, const std::string& text, double points = 10, bool bold = false,
              Justify justify = Justify::Left) {
  FormItem it;
  it.x = x, it.y = y, it.width = width, it.height = points / 72.0 * 1.2;
  it.text = text;
  // Every shipped text uses Arial; the size and bold come from the caller.
  it.font = FontSpec{"Arial", points, bold, 0};
  it.justify = justify;
  return it;
}
// Right-justified within [x, x + width], so the text's right end lies at x + width.
FormItem Right(double x, double y, double width, const std::string& text, double points = 10, bool bold = false) {
  return Text(x, y, width, text, points, bold, Justify::Right);
}
// Sets wrap, so the text may take more lines than the one-line height that Text gives it.
FormItem Wrapped(double x, double y, double width, const std::string& text, double points = 10) {
  FormItem it = Text(x, y, width, text, points);
  it.wrap = true;
  return it;
}
// The item shows only where the field compares by op to value; the Empty and NotEmpty tests used
// in this file leave value empty.
FormItem When(FormItem it, const std::string& field, CompareOp op, const std::string& value = "") {
  it.visibleWhen = {field, op, value};
  return it;
}
// A horizontal line: zero height, running width along x, drawn with the given pen.
FormItem Rule(double x, double y, double width, double pen = 0.01) {
  FormItem it;
  it.kind = ItemKind::Line;
  it.x = x, it.y = y, it.width = width, it.height = 0, it.penWidth = pen;
  return it;
}
// A box; shade is passed through as given. The shipped forms use 15 for the heading band, caption
// cells and the balance box, and 0 for plain boxes.
FormItem Frame(double x, double y, double width, double height, int shade = 0) {
  FormItem it;
  it.kind = ItemKind::Box;
  it.x = x, it.y = y, it.width = width, it.height = height, it.shade = shade;
  return it;
}
void Add(std::vector<FormItem>& to, std::initializer_list<FormItem> items) { to.insert(to.end(), items); }

// Page header and footer bands leave the connection empty; Master and Detail bands name the
// connection they read.
Band MakeBand(BandKind kind, double height, const std::string& connection = "") {
  Band b;
  b.kind = kind;
  b.height = height;
  b.connection = connection;
  return b;
}

// The company's name, address, telephone and fax at the top left.
void CompanyBlock(std::vector<FormItem>& to, double y) {
  // Lines step 0.17 in below the 16-point name. Phone and fax share the last row, each in half of
  // the 4.2-inch width, and each shows only when its field has text.
  Add(to, {Text(0, y, 4.2, "{Company.CompanyName}", 16, true), Text(0, y + 0.32, 4.2, "{Company.CompanyAddress1}"),
           Text(0, y + 0.49, 4.2, "{Company.CompanyAddress2}"), Text(0, y + 0.66, 4.2, "{Company.CompanyAddress3}"),
           When(Text(0, y + 0.83, 2.1, "Phone {Company.COMPPH}", 9), "Company.COMPPH", CompareOp::NotEmpty),
           When(Text(2.1, y + 0.83, 2.1, "Fax {Company.COMPFAX}", 9), "Company.COMPFAX", CompareOp::NotEmpty)});
}

// Under an optional caption: the name, "Attn:" and the contact where there is one, then the
// address lines, each line right under the one before. The address lines come in two places,
// below the attention line or in its room, so that no blank line stands in the block.
void AddressBlock(std::vector<FormItem>& to, double x, double y, double width, const std::string& conn,
                  const std::string& line, const std::string& contact, const std::string& caption, bool boldName) {
  // One 10-point line plus a little room. The shipped-form tests count a gap of more than 0.22 in
  // as a blank line.
  constexpr double kLine = 0.17;
  if (!caption.empty()) {
    to.push_back(Text(x, y, width, caption, 9, true));
    // The caption takes 0.2 in, and everything else moves down by that much.
    y += 0.2;
  }
  const std::string contactField = conn + "." + contact;
  Add(to, {Text(x, y, width, "{" + conn + ".Name}", 10, boldName),
           When(Text(x, y + kLine, width, "Attn: {" + contactField + "}"), contactField, CompareOp::NotEmpty)});
  // Both sets of address lines are added, each item carrying the contact test, so exactly one set
  // shows. With a caption at 1.35 in, the name is at 1.55 and Attn at 1.72. The lines then fall at
  // 1.89, 2.06 and 2.23 with a contact, or at 1.72, 1.89 and 2.06 without one.
  for (const CompareOp op : {CompareOp::NotEmpty, CompareOp::Empty}) {
    const double first = y + (op == CompareOp::NotEmpty ? 2 : 1) * kLine;
    for (int n = 1; n <= 3; ++n)
      to.push_back(When(Text(x, first + (n - 1) * kLine, width, "{" + conn + "." + line + std::to_string(n) + "}"), contactField, op));
  }
}

// A title block at the top right: the title and label/value rows.
void TitleBlock(std::vector<FormItem>& to, double y, const std::string& title,
                const std::vector<std::pair<std::string, std::string>>& rows, bool captions) {
  // The title and the values end at 7.5 in, the right edge of the items; the labels sit just left
  // of the values. Without captions only the values are placed, on the same rows 0.2 in apart from
  // y + 0.45.
  if (captions) to.push_back(Right(4.2, y, 3.3, title, 20, true));
  double at = y + 0.45;
  for (const auto& [label, value] : rows) {
    if (captions) to.push_back(Text(4.9, at, 1.2, label, 9, true));
    to.push_back(Right(6.1, at, 1.4, value));
    at += 0.2;
  }
}

// One table column in inches. The same x and width place its heading here and, in Invoice and
// Statement, the detail items below it.
struct Column {
  std::string caption;
  double x, width;
  Justify justify;
};

// The shaded band starts 0.04 in above the captions and spans the full width. Left captions start
// kInset inside the column and right ones end kInset inside it. For example, Amount at 6.2 with
// width 1.3 ends at 7.44, where the detail amounts end.
void Headings(std::vector<FormItem>& to, double y, const std::vector<Column>& columns) {
  to.push_back(Frame(0, y - 0.04, kWidth, 0.24, 15));
  for (const Column& c : columns)
    to.push_back(c.justify == Justify::Left ? Text(c.x + kInset, y, c.width - kInset, c.caption, 9, true)
                                            : Text(c.x, y, c.width - kInset, c.caption, 9, true, c.justify));
}

// The first y of the header's own content: blank paper and pre-printed forms start at the top.
double Top(Paper paper) { return paper == Paper::Letterhead ? kLetterheadRoom : 0; }

// Every form starts with half-inch margins; Letter replaces them with its own.
Form Page(const std::string& title) {
  Form f;
  f.title = title;
  f.margins = {0.5, 0.5, 0.5, 0.5};
  return f;
}

// ---- invoices ----

Form Invoice(const std::string& title, bool professional, Paper paper) {
  // On multi-purpose paper no titles, labels, headings or totals captions are printed, only the
  // values.
  const bool captions = paper != Paper::MultiPurpose;
  const double top = Top(paper);
  Form f = Page(title);

  // The service layout has one wider Service column instead of Staff and Description, and calls
  // Hours and Rate "Quantity" and "Unit Price". The detail items read the same Hours and Rate
  // fields for both layouts.
  const std::vector<Column> columns =
      professional ? std::vector<Column>{{"Date", 0, 0.8, Justify::Left},        {"Staff", 0.85, 0.5, Justify::Left},
                                         {"Description", 1.4, 3.1, Justify::Left}, {"Hours", 4.55, 0.6, Justify::Right},
                                         {"Rate", 5.2, 0.9, Justify::Right},     {"Amount", 6.2, 1.3, Justify::Right}}
                   : std::vector<Column>{{"Date", 0, 0.8, Justify::Left},          {"Service", 0.9, 3.6, Justify::Left},
                                         {"Quantity", 4.55, 0.6, Justify::Right},  {"Unit Price", 5.2, 0.9, Justify::Right},
                                         {"Amount", 6.2, 1.3, Justify::Right}};

  // The header holds the company, title and address blocks and the headings at top + 2.5. On
  // letterhead it is 4.5 in tall.
  Band header = MakeBand(BandKind::PageHeader, top + 2.75);
  // On letterhead the printed sheet already carries the company, so only the title and address
  // blocks are added.
  if (paper != Paper::Letterhead) CompanyBlock(header.items, top);
  TitleBlock(header.items, top, "INVOICE",
             {{"Invoice No.", "{Invoice.INV_NUMBER}"}, {"Invoice Date", "{Invoice.Date:date}"}, {"Due Date", "{Invoice.DueDate:date}"},
              {"Account", "{Invoice.INV_CLIENT}"}},
             captions);
  AddressBlock(header.items, 0.3, top + 1.35, 3.5, "Invoice", "AddressLine", "Contact", captions ? "BILL TO" : "", true);
  if (captions) Headings(header.items, top + 2.5, columns);

  // The project line shows only when ProjectReference is set, and the period line only when
  // BeginningDate is set.
  Band master = MakeBand(BandKind::Master, 0.05, "Invoice");
  master.items = {When(Text(0, 0.05, kWidth, "{Param.ProjectReference} {Invoice.ProjectDescription}", 10, true),
                       "Param.ProjectReference", CompareOp::NotEmpty),
                  When(Text(0, 0.25, kWidth, "For the period {Param.BeginningDate} through {Param.EndingDate}", 9),
                       "Param.BeginningDate", CompareOp::NotEmpty)};

  // A line says what was done: the slip's invoice note, which starts as the activity's
  // default note, or the activity's description where the slip has no note.
  Band detail = MakeBand(BandKind::Detail, 0.22, "Detail");
  // The description lies in the Description or Service column.
  const double describe = professional ? 1.4 : 0.9, describeWidth = professional ? 3.1 : 3.6;
  // The two description items share one place and test DetailDescription in opposite ways. So a
  // line shows its note, or its activity's description when it has no note, but never both.
  detail.items = {Text(0, 0.03, 0.8, "{Detail.DetailDate}", 9),
                  When(Wrapped(describe, 0.03, describeWidth, "{Detail.ActivityDescription}", 9), "Detail.DetailDescription",
                       CompareOp::Empty),
                  When(Wrapped(describe, 0.03, describeWidth, "{Detail.DetailDescription}", 9), "Detail.DetailDescription",
                       CompareOp::NotEmpty),
                  When(Right(4.55, 0.03, 0.6, "{Detail.Hours:0.00}", 9), "Detail.Hours", CompareOp::NotEmpty),
                  When(Right(5.2, 0.03, 0.9, "{Detail.Rate:money}", 9), "Detail.Rate", CompareOp::NotEmpty),
                  Right(6.2, 0.03, 1.3 - kInset, "{Detail.Total:money}", 9)};
  // Only the professional layout has a Staff column.
  if (professional) detail.items.push_back(Text(0.85, 0.03, 0.5, "{Detail.Staff}", 9));

  f.bands = {header, master, detail};
  if (captions) {
    Band totals = MakeBand(BandKind::GroupFooter, 1.7);
    // Each totals row has a label starting at 4.3 and a value ending at 7.44, under the Amount
    // column's right edge.
    const auto row = [&](double y, const std::string& label, const std::string& value, bool bold = false) {
      Add(totals.items, {Text(4.3, y, 1.8, label, 10, bold), Right(6.0, y, 1.5 - kInset, value, 10, bold)});
    };
    totals.items.push_back(Rule(4.2, 0.06, 3.3));
    // Charges before tax are derived from the total and the tax: a total of 105.50 with 5.50 tax
    // shows 100.00.
    row(0.12, "Current Charges", "{=Invoice.InvoiceTotal - Invoice.TaxAmount:money}");
    // The tax row, with the rate in its label, shows only when the invoice has a tax amount.
    Add(totals.items, {When(Text(4.3, 0.32, 1.8, "Tax ({Invoice.INV_TAXRAT}%)"), "Invoice.TaxAmount", CompareOp::NotEmpty),
                       When(Right(6.0, 0.32, 1.5 - kInset, "{Invoice.TaxAmount:money}"), "Invoice.TaxAmount", CompareOp::NotEmpty)});
    row(0.52, "Invoice Total", "{Invoice.InvoiceTotal:money}", true);
    row(0.72, "Previous Balance", "{Invoice.OutstandingARAmount:money}");
    // A shaded box from 4.2 to 7.5 in sits behind the Balance Due row at 0.98.
    totals.items.push_back(Frame(4.2, 0.94, 3.3, 0.26, 15));
    // Balance due adds the previous balance to this invoice: 100.00 with 40.00 previously owed
    // gives 140.00.
    row(0.98, "Balance Due", "{=Invoice.InvoiceTotal + Invoice.OutstandingARAmount:money}", true);
    // Only professional invoices total their hours, through a Sum placeholder over Detail.Hours.
    if (professional) totals.items.push_back(Text(0, 0.12, 2.5, "Total Hours: {=Sum(Detail.Hours):0.00}", 9, true));
    Add(totals.items, {Text(0, 0.35, 3.9, "Payment is due by {Invoice.DueDate:date}.", 10, true),
                       When(Text(0, 0.55, 3.9, "Terms: {Invoice.Terms}", 9), "Invoice.Terms", CompareOp::NotEmpty),
                       Wrapped(0, 0.8, 3.9, "{Company.InvoiceMessage}", 9)});
    f.bands.push_back(totals);
    Band footer = MakeBand(BandKind::PageFooter, 0.35);
    footer.items = {Text(0, 0.12, kWidth, "Thank you for your business.", 9, false, Justify::Center)};
    f.bands.push_back(footer);
  } else {
    // A pre-printed form has its totals box at the foot of every page.
    Band footer = MakeBand(BandKind::PageFooter, 1.5);
    // Values only, right-aligned to 7.5 in, in the same order as the totals band: charges before
    // tax, tax, total, previous balance and balance due.
    Add(footer.items, {Right(6.0, 0.1, 1.5, "{=Invoice.InvoiceTotal - Invoice.TaxAmount:money}"),
                       Right(6.0, 0.32, 1.5, "{Invoice.TaxAmount:money}"), Right(6.0, 0.54, 1.5, "{Invoice.InvoiceTotal:money}", 10, true),
                       Right(6.0, 0.76, 1.5, "{Invoice.OutstandingARAmount:money}"),
                       Right(6.0, 1.02, 1.5, "{=Invoice.InvoiceTotal + Invoice.OutstandingARAmount:money}", 10, true),
                       Text(0, 0.1, 4.0, "Due {Invoice.DueDate:date}", 10, true), Wrapped(0, 0.35, 4.0, "{Company.InvoiceMessage}", 9)});
    f.bands.push_back(footer);
  }
  return f;
}

// ---- statements ----

Form Statement(const std::string& title, Paper paper) {
  // As in Invoice, multi-purpose paper gets values without captions, headings or caption boxes.
  const bool captions = paper != Paper::MultiPurpose;
  const double top = Top(paper);
  Form f = Page(title);
  const std::vector<Column> columns = {{"Invoice", 0, 0.9, Justify::Left},         {"Date", 1.0, 1.0, Justify::Left},
                                       {"Due Date", 2.1, 1.0, Justify::Left},       {"Amount", 3.2, 1.3, Justify::Right},
                                       {"Payments", 4.6, 1.3, Justify::Right},      {"Balance", 6.0, 1.5, Justify::Right}};

  Band header = MakeBand(BandKind::PageHeader, top + 2.75);
  if (paper != Paper::Letterhead) CompanyBlock(header.items, top);
  // The statement date is the DCurrDate parameter as given, with no date format applied.
  TitleBlock(header.items, top, "STATEMENT",
             {{"Date", "{Param.DCurrDate}"}, {"Account", "{Client.ID}"}, {"Amount Due", "{Client.TotalOpenBalance:money}"}}, captions);
  AddressBlock(header.items, 0.3, top + 1.35, 3.5, "Client", "CustomerAddressLine", "ContactName", captions ? "STATEMENT FOR" : "",
               true);
  if (captions) Headings(header.items, top + 2.5, columns);

  // The Client master band holds no items; it only binds the statement to the client rows, and its
  // detail band reads Invoice.
  Band master = MakeBand(BandKind::Master, 0.05, "Client");
  Band detail = MakeBand(BandKind::Detail, 0.2, "Invoice");
  detail.items = {Text(0, 0.02, 0.9, "{Invoice.InvoiceNumber}", 9),        Text(1.0, 0.02, 1.0, "{Invoice.Date:date}", 9),
                  Text(2.1, 0.02, 1.0, "{Invoice.DueDate:date}", 9),       Right(3.2, 0.02, 1.3 - kInset, "{Invoice.InvoiceTotal:money}", 9),
                  Right(4.6, 0.02, 1.3 - kInset, "{Invoice.PaymentsMade:money}", 9),
                  Right(6.0, 0.02, 1.5 - kInset, "{Invoice.UnpaidAmount:money}", 9)};

  Band aging = MakeBand(BandKind::GroupFooter, 1.6);
  aging.items.push_back(Rule(0, 0.06, kWidth));
  const char* labels[] = {"Current", "31-60 Days", "61-90 Days", "Over 90 Days", "Total Due"};
  const char* values[] = {"{Client.AgingColumn1:money}", "{Client.AgingColumn2:money}", "{Client.AgingColumn3:money}",
                          "{Client.AgingColumn4:money}", "{Client.TotalOpenBalance:money}"};
  // Five 1.5-inch cells fill the 7.5-inch width at x 0, 1.5, 3.0, 4.5 and 6.0. Each value ends 0.1
  // in inside its cell, and the fifth, the total due, is bold. Without captions only the values
  // are placed.
  for (int i = 0; i < 5; ++i) {
    const double x = i * 1.5;
    if (captions) {
      aging.items.push_back(Frame(x, 0.2, 1.5, 0.22, 15));
      aging.items.push_back(Text(x, 0.23, 1.5, labels[i], 9, true, Justify::Center));
      aging.items.push_back(Frame(x, 0.42, 1.5, 0.28));
    }
    aging.items.push_back(Right(x, 0.47, 1.4, values[i], 10, i == 4));
  }
  // The past-due message and the company's statement message go below the aging cells.
  Add(aging.items, {Text(0, 0.85, kWidth, "{Client.PastDueMessage}", 10, true), Wrapped(0, 1.1, kWidth, "{Company.StatementMessage}", 9)});

  Band footer = MakeBand(BandKind::PageFooter, 0.35);
  footer.items = {Text(0, 0.12, kWidth, "Please include your account number with your payment.", 9, false, Justify::Center)};
  f.bands = {header, master, detail, aging, footer};
  return f;
}

// ---- letters ----

Form Letter(const std::string& title, const std::vector<std::string>& paragraphs) {
  Form f = Page(title);
  // Letters use wider margins than the other forms and a 6.5-inch text width.
  f.margins = {1, 0.5, 1, 0.75};
  const double width = 6.5;
  // The whole letter is one 9.5-inch Master band on the Client connection, laid out from top to
  // bottom by the running y.
  Band letter = MakeBand(BandKind::Master, 9.5, "Client");
  // Letters always print the company block, because they take no Paper kind.
  CompanyBlock(letter.items, 0);
  letter.items.push_back(Rule(0, 1.05, width, 0.015));
  letter.items.push_back(Text(0, 1.35, width, "{Param.DCurrDate}"));
  // The address block starts at 1.75 in, with no caption and the name not bold. Its fourth line
  // ends near 1.75 + 4 × 0.17 = 2.43, so the salutation placed 1.15 in later, at 2.9, clears it.
  double y = 1.75;
  AddressBlock(letter.items, 0, y, 4, "Client", "CustomerAddressLine", "ContactName", "", false);
  y += 1.15;
  // The two salutations share one place and test ContactName in opposite ways, so exactly one of
  // them shows.
  Add(letter.items, {When(Text(0, y, width, "Dear {Client.ContactName}:"), "Client.ContactName", CompareOp::NotEmpty),
                     When(Text(0, y, width, "Dear Client:"), "Client.ContactName", CompareOp::Empty)});
  y += 0.35;
  // Each paragraph gets 0.85 in whatever its length. With three paragraphs they start at 3.25, 4.1
  // and 4.95 in, and "Sincerely," lands at 5.8.
  for (const std::string& p : paragraphs) {
    letter.items.push_back(Wrapped(0, y, width, p));
    y += 0.85;
  }
  Add(letter.items, {Text(0, y, width, "Sincerely,"), Text(0, y + 0.6, width, "{Company.CompanyName}", 10, true)});
  f.bands = {letter};
  return f;
}

}  // namespace

// Professional invoices come first, then service ones, each on blank paper, letterhead and the
// multi-purpose form. The three statements and the three letters follow, twelve forms in all. Each
// path is the folder, then the form's title, then the extension, a match that the tests check.
std::vector<ShippedForm> ShippedForms() {
  std::vector<ShippedForm> out;
  for (const bool professional : {true, false}) {
    const std::string kind = professional ? "Professional" : "Service";
    out.push_back({"Forms/" + kind + " Invoice on Blank Paper.inv", Invoice(kind + " Invoice on Blank Paper", professional, Paper::Blank)});
    out.push_back({"Forms/" + kind + " Invoice on Letterhead.inv", Invoice(kind + " Invoice on Letterhead", professional, Paper::Letterhead)});
    out.push_back({"Forms/" + kind + " Invoice on Multi-Purpose Form.inv",
                   Invoice(kind + " Invoice on Multi-Purpose Form", professional, Paper::MultiPurpose)});
  }
  out.push_back({"Forms/Statement on Blank Paper.stm", Statement("Statement on Blank Paper", Paper::Blank)});
  out.push_back({"Forms/Statement on Multi-Purpose Form.stm", Statement("Statement on Multi-Purpose Form", Paper::MultiPurpose)});
  out.push_back({"Forms/Statement on Company Letterhead.stm", Statement("Statement on Company Letterhead", Paper::Letterhead)});

  // The letter paragraphs are templates: their braces are placeholders for Client and Company
  // fields, and ":money" gives the money format.
  out.push_back({"Letters/Past Due Reminder.ltr",
                 Letter("Past Due Reminder",
                        {"Our records show that your account has a balance of {Client.TotalOpenBalance:money}, of which "
                         "{Client.TotalPastDue:money} is past due. We may have missed a payment you have already sent; if so, "
                         "please accept our thanks and disregard this letter.",
                         "Otherwise we ask that you send the past-due amount at your earliest convenience, or call us to "
                         "arrange a schedule of payments that suits you. Please include your account number "
                         "({Client.ID}) with your payment.",
                         "Thank you for your prompt attention to this matter."})});
  out.push_back({"Letters/Thank You for Your Payment.ltr",
                 Letter("Thank You for Your Payment",
                        {"Thank you for your recent payment. We appreciate your business and the confidence you place in "
                         "our firm.",
                         "After your payment, the balance of your account ({Client.ID}) stands at "
                         "{Client.TotalOpenBalance:money}. If you have any questions about your account, please do not "
                         "hesitate to call us.",
                         "We look forward to continuing to serve you."})});
  out.push_back({"Letters/Change of Address Notice.ltr",
                 Letter("Change of Address Notice",
                        {"Please note that our firm has moved. From now on, please send all correspondence and payments to "
                         "{Company.CompanyName}, {Company.CompanyAddress1}, {Company.CompanyAddress2} "
                         "{Company.CompanyAddress3}.",
                         "Our telephone number is {Company.COMPPH}. Your account number ({Client.ID}) and the balance "
                         "of your account, {Client.TotalOpenBalance:money}, are unchanged.",
                         "Thank you for updating your records."})});
  return out;
}

// create_directories makes the Forms and Letters folders as needed and does nothing when they
// already exist.
void WriteShippedForms(const std::filesystem::path& installedFolder) {
  for (const ShippedForm& s : ShippedForms()) {
    const auto path = installedFolder / s.path;
    std::filesystem::create_directories(path.parent_path());
    WriteFormFile(path, s.form);
  }
}

}  // namespace report::forms
