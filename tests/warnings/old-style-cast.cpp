// -Wold-style-cast alone: a C-style cast.
int main() {
    double value = 0;
    return (int)value;
}
