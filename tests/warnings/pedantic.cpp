// -Wpedantic alone: an array of zero elements, an extension of ISO C++.
int main() {
    int none[0];
    static_cast<void>(none);
    return 0;
}
