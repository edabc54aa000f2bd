// Test program: breaks a bounds check the way a damaged input could, to show
// how the stub's code ends then. Usage: fatalprobe INDEX
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string text = "abc";
  const size_t index = argc > 1 ? size_t(std::atoi(argv[1])) : 10;
  return text.at(index);  // past the end: the replaced throw helper ends the process
}
