// The parent's own "Kernel" library.
int parentKernelAnswer() { return 42; }
