// Writes the shipped forms and letters into the installed folder's Forms and Letters.
#include <exception>
#include <iostream>

#include "report/forms/shipped_forms.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_forms <installed folder>\n";
    return 2;
  }
  try {
    report::forms::WriteShippedForms(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_forms: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
