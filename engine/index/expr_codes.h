#pragma once
// The numbering shared by the expression lexer's tokens, the compiled cells' opcodes and
// the data type codes of values. Single-character tokens are their character codes.
#include <cstdint>

namespace qn::expr {

// Data type codes of pushed constants and work-stack values.
enum Type : std::int32_t { kChar = 331, kNumeric = 332, kLogical = 333, kDate = 334, kMemo = 335 };

// Built-in functions.
enum Function : std::int32_t {
  kAbs = 257, kAsc = 259, kAt = 261, kCdow = 264, kChr = 266, kCmonth = 267, kCtod = 269,
  kDateFn = 270, kDay = 271, kDeleted = 272, kDow = 274, kDtoc = 275, kDtos = 277, kIif = 283,
  kInt = 284, kLeft = 288, kLen = 289, kLower = 292, kLtrim = 293, kMax = 294, kMin = 295,
  kMod = 296, kMonth = 297, kRecno = 300, kReplicate = 301, kRight = 302, kRound = 303,
  kRtrim = 305, kSoundex = 308, kSpace = 310, kStr = 311, kStuff = 312, kSubstr = 313,
  kTrim = 316, kUpper = 318, kVal = 319, kYear = 320,
};
constexpr std::int32_t kFirstFunction = 257;
constexpr std::int32_t kLastFunction = 320;

// Lexer tokens beyond the functions.
enum Token : std::int32_t {
  kEnd = 0,
  kField = 321,       // + 0..4 for C, N (or F), L, D, M: a field of the current area
  kAliasField = 326,  // the same for ALIAS->FIELD
  kString = 331,
  kNumber = 332,
  kUnknown = 336,  // a word that is neither a field nor a keyword; no rule takes it
  kFalse = 337, kTrue = 338, kNot = 339, kOr = 340, kAnd = 341,
  kNotEqual = 342, kLessEqual = 343, kGreaterEqual = 344, kExactEqual = 345, kContains = 346,
};

// Typed operators emitted after the type check.
enum Op : std::int32_t {
  kPush = 0,
  kStop = -1,
  kAddNN = 347, kAddND = 348, kAddDN = 349, kAddCC = 350,
  kSubNN = 351, kSubDN = 352, kSubDD = 353, kSubCC = 354,
  kMul = 355, kDiv = 356, kPow = 357,
  kEqN = 358, kEqD = 359, kEqC = 360, kEqL = 361, kExactEqC = 362, kContainsC = 363,
  kGtN = 364, kGtD = 365, kGtC = 366,
  kLtN = 367, kLtD = 368, kLtC = 369,
  kNeN = 370, kNeD = 371, kNeC = 372, kNeL = 373,
  kLeN = 374, kLeD = 375, kLeC = 376,
  kGeN = 377, kGeD = 378, kGeC = 379,
  kOrL = 380, kAndL = 381, kNotL = 382, kNegN = 383,
};

}  // namespace qn::expr
