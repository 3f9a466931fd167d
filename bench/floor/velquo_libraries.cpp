// Ends at once. It is linked with the shared libraries of Velquo, so that starting
// it costs what loading and setting up those libraries costs before Velquo's own
// main runs: the floor of the program's start.
int main()
{
    return 0;
}
