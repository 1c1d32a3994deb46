// The parent's own "GeomUtil" program.
int parentKernelAnswer();

int main() { return parentKernelAnswer() == 42 ? 0 : 1; }
