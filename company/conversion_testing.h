/*
 * Writes dBase III tables laid out as the earlier version's files into a folder, so the conversion
 * tests have known records to read. kVersion3Tables holds a Python script built on the dbf
 * library. WriteVersion3Tables puts a FOLDER assignment in front of the script and runs it, and
 * the test stops if the script fails. In the script, n builds numbered field lists: n('ACTRATE',
 * 5, 'N(10,2)') gives ACTRATE1 N(10,2) through ACTRATE5 N(10,2), and a suffix goes after the
 * digit, as in B_RATE1D. make creates each table with the cp1252 code page, appends its rows with
 * lowercased keys, and closes it.
 */
#pragma once
// Test support: the earlier version's tables as its own program left them, written by
// Debian's python3-dbf (dBase III, memos in a .dbt), not by our engine. Their records are
// the cases the conversion tests check: an administrator "000", levels and passwords in the
// security table, slips with every billed/done pair, an invoice of 100.00 with 40.00 paid,
// three payments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testing.h"

namespace company {

// The earlier version's tables: the field lists of its layout and the records of the test.
inline constexpr const char* kVersion3Tables = R"PY(
import dbf, datetime
D = datetime.date
def n(name, count, kind, suffix=''):
    return '; '.join('%s%d%s %s' % (name, i, suffix, kind) for i in range(1, count + 1))
def make(name, spec, rows):
    t = dbf.Table(FOLDER + '/' + name, spec, dbf_type='db3', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append({k.lower(): v for k, v in row.items()})
    t.close()
make('crsetup', 'COMPNAME C(60); COMPADD1 C(60); COMPADD2 C(60); COMPCITY C(30); COMPST C(2); COMPZIP C(10); '
     'COMPPH C(30); COMPFAX C(30); ' + n('USERFIELD', 5, 'C(40)') + '; DEFTAXRATE N(7,3); INVMESS1 M',
     [dict(COMPNAME='Brandt & S\xf6hne', COMPADD1='1 Main St', COMPCITY='Springfield', COMPST='IL', COMPZIP='62701',
           COMPPH='555-0100', USERFIELD1='Matter', USERFIELD5='Office', DEFTAXRATE=6.25,
           INVMESS1='Thank you.\r\nPayment is due in 30 days.')])
make('cract', 'ACTIVITY C(20); DESC C(60); TAXABLE C(1); TAXRATE N(7,3); FLATAMOUNT N(12,2); '
     + n('ACTRATE', 5, 'N(10,2)') + '; ' + n('ACTRATED', 5, 'C(20)') + '; ACTTYPE C(1)',
     [dict(ACTIVITY='CONSULT', DESC='Consultation', TAXABLE='Y', TAXRATE=6.25, ACTRATE1=150, ACTRATED1='Partner',
           ACTRATE5=75.5, ACTRATED5='Clerk', ACTTYPE='B'),
      dict(ACTIVITY='COPIES', DESC='Copies', TAXABLE='N', FLATAMOUNT=12.5, ACTTYPE='E')])
slots = '; '.join(n(f, 5, k) for f, k in [('D_ACT', 'C(20)'), ('D_HOURS', 'N(8,2)'), ('D_RATE', 'N(10,2)'),
                  ('D_TOTAL', 'N(12,2)'), ('D_CYCLE', 'N(2,0)'), ('D_EMPLOY', 'C(10)'), ('D_PROJECT', 'C(20)')])
make('crclient', slots + '; ' + n('B_RATE', 5, 'N(10,2)') + '; ' + n('B_RATE', 5, 'C(25)', 'D') +
     '; B_RATEDEF N(2,0); B_RATESRC N(2,0); NUMBER C(40); NAME C(80); SADD C(60); SADD2 C(60); SCITY C(30); '
     'SSTATE C(2); SZIP C(10); PHONE C(30); EXTENSION C(10); FAX C(30); CONTACT C(60); ACTIVE C(1); MISC1 C(40); '
     'MISC2 C(40); MISC3 C(40); MISC4 C(25); MISC5 C(25); MEMO M; SETUPDATE D; BEEPER C(30); CYCLE N(2,0); '
     'TERMS C(20)',
     [dict(NUMBER='ACME', NAME='Acme Widgets', SCITY='Chicago', ACTIVE='Y', B_RATE2=120, B_RATE2D='Senior',
           B_RATEDEF=2, B_RATESRC=1, MISC1='one', MISC4='four', MISC5='five', MEMO='Long-standing client.',
           SETUPDATE=D(1999, 3, 14), CYCLE=1, TERMS='Net 30', D_ACT3='CONSULT', D_HOURS3=2.5, D_RATE3=150,
           D_TOTAL3=375, D_CYCLE3=2, D_EMPLOY3='101', D_PROJECT3='AUDIT'),
      dict(NUMBER='BAKER', NAME='Baker LLP', ACTIVE='N', B_RATESRC=3)])
make('cremploy', 'EMPNAME C(60); EMPNUMBER C(20); SSN C(11); ' + n('EMPRATE', 4, 'C(20)', 'D') +
     '; EMTRATE5D C(20); ' + n('EMPRATE', 5, 'N(10,2)'),
     [dict(EMPNAME='Old Admin', EMPNUMBER='000'),
      dict(EMPNAME='Ann Lee', EMPNUMBER='101', SSN='123-45-6789', EMPRATE1=200, EMPRATE1D='Court',
           EMPRATE5=90, EMTRATE5D='Travel'),
      dict(EMPNAME='Bob Ray', EMPNUMBER='102'),
      dict(EMPNAME='Cy Fox', EMPNUMBER='103'),
      dict(EMPNAME='Ann Twice', EMPNUMBER='101')])
make('crempms', 'EMPNUMBER C(20); EMPPASS C(8); EMPLEVEL N(2,0)',
     [dict(EMPNUMBER='000', EMPPASS='ROOT', EMPLEVEL=10), dict(EMPNUMBER='101', EMPPASS='secret', EMPLEVEL=5),
      dict(EMPNUMBER='103', EMPLEVEL=10)])
make('crtrack', 'NEXTSLIP N(10,0); NEXTINV N(10,0)', [dict(NEXTSLIP=505, NEXTINV=1207)])
make('crprojct', 'PJ_CODE C(20); PJ_DESC C(60); PJ_CLIENT C(40); PJ_ESTDATE D; PJ_ESTHOUR N(10,2); '
     'PJ_ESTCOST N(12,2); PJ_STARTDT D; PJ_TOTHOUR N(10,2); PJ_DONEDT D; PJ_TOTCHG N(12,2)',
     [dict(PJ_CODE='AUDIT', PJ_DESC='Annual audit', PJ_CLIENT='ACME', PJ_ESTDATE=D(2001, 6, 30), PJ_ESTHOUR=40,
           PJ_ESTCOST=6000, PJ_STARTDT=D(2001, 1, 2), PJ_TOTHOUR=12.5, PJ_TOTCHG=1875)])
make('crslip', 'SL_CLIENT C(40); SL_NUMBER N(10,0); SL_ACT C(20); SL_RATESRC N(2,0); SL_DATEBEG D; '
     'SL_TIMEBEG C(12); SL_TIMEEND C(12); SL_HOURS N(8,2); SL_RATE N(10,2); SL_TOTAL N(12,2); SL_EMPLOY C(20); '
     'SL_PROJECT C(20); SL_TAXABLE C(1); SL_DESCINT M; SL_DESCCLN M; SL_INVOICE N(10,0); SL_EXPAMT N(12,2); '
     'SL_BILLED N(1,0); SL_DONE N(1,0)',
     [dict(SL_CLIENT='ACME', SL_NUMBER=n_, SL_ACT='CONSULT', SL_RATESRC=1, SL_DATEBEG=D(2001, 2, n_),
           SL_TIMEBEG='9:00 AM', SL_TIMEEND='10:30 AM', SL_HOURS=1.5, SL_RATE=150, SL_TOTAL=225, SL_EMPLOY='101',
           SL_PROJECT='AUDIT', SL_TAXABLE='Y', SL_DESCINT='internal %d' % n_, SL_DESCCLN='for the client %d' % n_,
           SL_INVOICE=inv, SL_BILLED=billed, SL_DONE=done)
      for n_, billed, done, inv in [(1, 1, 1, 1200), (2, 1, 0, 1200), (3, 0, 1, -1), (4, 0, 0, -1)]])
make('crinvoic', 'INV_CLIENT C(40); INV_NUMBER N(10,0); INV_DATE D; INV_TAXAMT N(12,2); INV_DUE D; '
     'INV_TOTAL N(12,2); INV_PAID N(12,2)',
     [dict(INV_CLIENT='ACME', INV_NUMBER=1200, INV_DATE=D(2001, 3, 1), INV_TAXAMT=6.25, INV_DUE=D(2001, 3, 31),
           INV_TOTAL=100, INV_PAID=40)])
make('crpmt', 'PMT_CLIENT C(40); PMT_CHECK C(20); PMT_DESC C(50); PMT_AMOUNT N(12,2); PMT_DATE D; PMT_INVOIC N(10,0)',
     [dict(PMT_CLIENT='ACME', PMT_CHECK='10%d' % i, PMT_DESC='Check', PMT_AMOUNT=amount, PMT_DATE=D(2001, 4, i),
           PMT_INVOIC=1200) for i, amount in [(1, 10), (2, 20.5), (3, 9.5)]])
)PY";

// Writes the tables into `folder` (made when missing).
inline void WriteVersion3Tables(const std::filesystem::path& folder) {
  // The script writes into FOLDER but never creates it, so the folder must exist first. When it is
  // already there, create_directories leaves it unchanged.
  std::filesystem::create_directories(folder);
  // The status starts at zero and is read once runPython returns. Only a zero status counts as a
  // successful write of every table.
  int status = 0;
  // The FOLDER line comes before the script because make joins it to each table name. pythonQuote
  // turns the path into a Python literal, so characters in it are not read as code. The script
  // holds the cases the conversion tests check. The slips come from four tuples, one for each
  // billed/done pair: the two billed slips point at invoice 1200 and the others at -1. The
  // payments of 10, 20.5 and 9.5 add up to the 40 paid on that invoice. The employee table has two
  // rows numbered 101.
  const std::string out =
      testing_support::runPython("FOLDER = " + testing_support::pythonQuote(folder.string()) + "\n" + kVersion3Tables, status);
  // When this ASSERT_EQ fails, it returns only from this void function, and the script's output
  // appears in the failure message. A caller that must stop should check HasFatalFailure
  // afterwards.
  ASSERT_EQ(status, 0) << out;
}

}  // namespace company
