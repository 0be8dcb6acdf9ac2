#pragma once
// The engine's small string and number utilities. Text is 8-bit Windows-1252; case
// conversion uses the fixed 1252 table, never the process locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace qn {

std::string Upper(std::string_view s);
char UpperChar(char c);
char LowerChar(char c);
bool IsAlpha(std::string_view s);

std::string RTrim(std::string_view s);  // drops trailing characters 0-32
std::string LTrim(std::string_view s);
std::string AllTrim(std::string_view s);

int Occurs(std::string_view sub, std::string_view s);
int AtNth(int n, std::string_view sub, std::string_view s);  // 1-based, 0 when absent
std::string Replicate(char ch, int n);

std::int16_t ValInt(std::string_view s);
std::string StrFloat(double x, int width, int decimals);
std::string StrInt(long long n, int width);
inline std::string IifStr(bool flag, std::string a, std::string b) { return flag ? a : b; }
void CleanNumber(std::string& s);
long ValLongText(std::string_view s);

bool RemoveWord(std::string_view word, std::string& s);
void RemoveText(std::string& s, std::string_view word);

}  // namespace qn
