#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

using namespace std;

class Word {
public:
    string text;
    Word* next = nullptr;

    Word(string _text) { text = _text; }
};

// Ends the run with status 1 after writing a line, newline included, to
// standard error in one write. Nothing on the way here allocates, so it also
// serves when memory is exhausted.
[[noreturn]] void fail(const char* line) {
    cerr << line;
    exit(EXIT_FAILURE);
}

void memoryExhausted() {
    fail("word-list: memory exhausted\n");
}

[[noreturn]] void writeError(int error) {
    // Room for the longest of strerror's texts, many times over.
    constexpr size_t lineSize = 256;
    array<char, lineSize> line{};
    snprintf(line.data(), line.size(), "word-list: write error: %s\n", strerror(error));
    fail(line.data());
}

// Every line is flushed as it ends, so a failed write shows in the stream's
// state right after it, with errno still holding the cause.
void checkWritten() {
    if (!cout) {
        writeError(errno);
    }
}

int main() {
    // Standard output's buffer is normally allocated on its first write; when
    // that fails the C library writes unbuffered, a line in several pieces.
    // A buffer of its own keeps each line one write. Static, as the stream
    // still flushes it at exit.
    static array<char, BUFSIZ> outBuffer;
    setvbuf(stdout, outBuffer.data(), _IOFBF, outBuffer.size());
    set_new_handler(memoryExhausted);

    Word* one = new Word("one");
    Word* two = new Word("two");
    Word* three = new Word("three");
    Word* four = new Word("four");
    Word* five = new Word("five");

    one->next = two;
    two->next = three;
    three->next = four;
    four->next = five;

    cout << "The next pointer for five is: " << five->next << endl;
    checkWritten();

    five->next = new Word("six");

    cout << five->text << endl;
    checkWritten();
    cout << five->next->text << endl;
    checkWritten();

    // Some files take every write and report a failure only when closed. The
    // stream holds nothing more, so nothing at exit touches the descriptor.
    if (close(STDOUT_FILENO) != 0) {
        writeError(errno);
    }

    return 0;
}
