// -Wshadow alone: a local that hides another.
int main() {
    int count = 0;
    {
        int count = 1;
        static_cast<void>(count);
    }
    return count;
}
