// -Wall alone: a variable set and never used.
int main() {
    int unused = 0;
    return 0;
}
