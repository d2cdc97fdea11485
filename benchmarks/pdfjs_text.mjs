// Prints the text that pdf.js extracts from each page of a PDF, the pages separated by form
// feeds: the items of getTextContent in their order, a line break where pdf.js marks a line's
// end. Run by benchmarks/recognition.py with the folder that holds pdfjs-dist's node_modules.
//
//   node pdfjs_text.mjs PDFJS_FOLDER FILE.pdf
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

// pdf.js prints its warnings (no canvas package: nothing is rendered here) on the console.
console.log = (...parts) => process.stderr.write(parts.join(" ") + "\n");

const [folder, file] = process.argv.slice(2);
const root = join(folder, "node_modules", "pdfjs-dist");
const pdfjs = await import(pathToFileURL(join(root, "legacy", "build", "pdf.mjs")).href);
const document = await pdfjs.getDocument({
  data: new Uint8Array(await readFile(file)),
  cMapUrl: join(root, "cmaps") + "/",
  cMapPacked: true,
  standardFontDataUrl: join(root, "standard_fonts") + "/",
  verbosity: 0,
}).promise;
const pages = [];
for (let number = 1; number <= document.numPages; ++number) {
  const content = await (await document.getPage(number)).getTextContent();
  pages.push(content.items.map((item) => item.str + (item.hasEOL ? "\n" : "")).join(""));
}
process.stdout.write(pages.join("\f"));
