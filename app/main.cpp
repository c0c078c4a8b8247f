#include <cstdio>
int main() { std::puts("countersteer"); return 0; }
