// zarnchek: lists the sectors that cannot be reached from Earth's sector.
int main() { return 1; }
