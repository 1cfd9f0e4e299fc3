// -Wsign-conversion alone: a signed value taken as unsigned.
int main() {
    int sign = 0;
    unsigned int magnitude = sign;
    return static_cast<int>(magnitude);
}
