#include <cstdio>
int main() {
    std::fputs("zendrak: the terminal is not wired yet\n", stderr);
    return 1;
}
