// Copy and download helpers with the fallbacks the web view may need.

export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall back to a hidden text field
  }
  try {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const ok = document.execCommand('copy');
    area.remove();
    return ok;
  } catch {
    return false;
  }
}

export function downloadBlob(blob: Blob, filename: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = filename;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

const EXTENSIONS: Record<string, string> = {
  python: 'py', py: 'py', javascript: 'js', js: 'js', typescript: 'ts', ts: 'ts', json: 'json', bash: 'sh', sh: 'sh',
  shell: 'sh', sql: 'sql', html: 'html', xml: 'xml', css: 'css', yaml: 'yaml', yml: 'yaml', cpp: 'cpp', c: 'c',
  java: 'java', go: 'go', rust: 'rs', r: 'r', markdown: 'md', csv: 'csv', mermaid: 'mmd',
};

export function codeFilename(language: string): string {
  return `snippet.${EXTENSIONS[language] ?? 'txt'}`;
}
