// A DLL that a test module imports and that is not where Windows looks for it.
extern "C" __declspec(dllexport) int needed_by_test_module() {
  return 1;
}
