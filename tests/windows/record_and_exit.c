/* record_and_exit ARGS...: writes its arguments, separated by one blank, and a
 * line end to ran.txt in its working directory, and ends with exit status 5.
 * The end-to-end suites install it under Wine where on POSIX a shell script
 * does the same (a program a remote execution runs, whose status and
 * arguments the suite checks). */
#include <stdio.h>

int main(int argc, char** argv) {
  FILE* f = fopen("ran.txt", "wb");
  if (!f) return 1;
  for (int i = 1; i < argc; ++i) fprintf(f, "%s%s", i > 1 ? " " : "", argv[i]);
  fputc('\n', f);
  return fclose(f) == 0 ? 5 : 1;
}
