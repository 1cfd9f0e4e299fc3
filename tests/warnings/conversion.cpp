// -Wconversion alone: a conversion that may change a value.
int main() {
    long wide = 1;
    int narrow = wide;
    return narrow - 1;
}
