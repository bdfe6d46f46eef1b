// zarninit: makes a new universe in the current directory.
int main() { return 1; }
