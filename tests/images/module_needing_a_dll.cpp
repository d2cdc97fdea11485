// A module that imports needed_by_test_module.dll, which cannot be found from where it is.
extern "C" __declspec(dllimport) int needed_by_test_module();
extern "C" __declspec(dllexport) int module_needing_a_dll() {
  return needed_by_test_module();
}
