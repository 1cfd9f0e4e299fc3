// -Wextra alone: a parameter never used.
int twice(int value, int ignored) {
    return value * 2;
}

int main() {
    return twice(0, 0);
}
