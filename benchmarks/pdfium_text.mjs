// Prints, as JSON, what PDFium (Chrome's and Edge's reader; the npm build @embedpdf/pdfium)
// reads from each page of a PDF: the page's size in points, the text of FPDFText_GetText, and
// each character's code point with its box (FPDFText_GetCharBox) and loose box
// (FPDFText_GetLooseCharBox), left, top, right, bottom in points from the page's bottom left.
// Run by benchmarks/text_layer.py with the folder that holds the package's node_modules.
//
//   node pdfium_text.mjs PDFIUM_FOLDER FILE.pdf
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [folder, file] = process.argv.slice(2);
const root = join(folder, "node_modules", "@embedpdf", "pdfium", "dist");
const { init } = await import(pathToFileURL(join(root, "index.js")).href);
const pdfium = await init({ wasmBinary: await readFile(join(root, "pdfium.wasm")) });
pdfium.PDFiumExt_Init();
const module = pdfium.pdfium;
const exports = module.wasmExports;

const data = await readFile(file);
const buffer = exports.malloc(data.length);
module.HEAPU8.set(data, buffer);
const document = pdfium.FPDF_LoadMemDocument(buffer, data.length, "");
if (!document) throw new Error(`PDFium cannot open ${file}`);

const doubles = exports.malloc(4 * 8);
const floats = exports.malloc(4 * 4);
const pages = [];
for (let index = 0; index < pdfium.FPDF_GetPageCount(document); ++index) {
  const page = pdfium.FPDF_LoadPage(document, index);
  const text = pdfium.FPDFText_LoadPage(page);
  const count = pdfium.FPDFText_CountChars(text);
  const characters = exports.malloc(2 * (count + 1));
  pdfium.FPDFText_GetText(text, 0, count, characters);
  const chars = [];
  for (let i = 0; i < count; ++i) {
    // left, right, bottom, top
    pdfium.FPDFText_GetCharBox(text, i, doubles, doubles + 8, doubles + 16, doubles + 24);
    const [l, r, b, t] = [0, 1, 2, 3].map((k) => module.getValue(doubles + 8 * k, "double"));
    // left, top, right, bottom
    pdfium.FPDFText_GetLooseCharBox(text, i, floats);
    const loose = [0, 1, 2, 3].map((k) => module.getValue(floats + 4 * k, "float"));
    chars.push({
      code: pdfium.FPDFText_GetUnicode(text, i),
      generated: pdfium.FPDFText_IsGenerated(text, i) === 1,
      box: [l, t, r, b],
      loose,
    });
  }
  pages.push({
    width: pdfium.FPDF_GetPageWidthF(page),
    height: pdfium.FPDF_GetPageHeightF(page),
    text: module.UTF16ToString(characters, 2 * count),
    chars,
  });
  exports.free(characters);
  pdfium.FPDFText_ClosePage(text);
  pdfium.FPDF_ClosePage(page);
}
pdfium.FPDF_CloseDocument(document);
process.stdout.write(JSON.stringify(pages));
