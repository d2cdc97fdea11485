// A shared library that is not the image module: it exports no entry table.
extern "C" int folivex_not_an_image_module() {
  return 0;
}
