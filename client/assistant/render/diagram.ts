// Mermaid diagrams, loaded only when an answer contains one, in strict mode with text labels.
import { sanitizeSvg } from '../../core/markdown/sanitize';

type MermaidApi = typeof import('mermaid').default;
let loading: Promise<MermaidApi> | null = null;
let counter = 0;

function mermaid(): Promise<MermaidApi> {
  loading ??= import('mermaid').then((m) => {
    m.default.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      theme: 'dark',
      htmlLabels: false,
      flowchart: { htmlLabels: false },
    });
    return m.default;
  });
  return loading;
}

export async function renderDiagram(source: string): Promise<string> {
  const m = await mermaid();
  counter += 1;
  const { svg } = await m.render(`veko-diagram-${counter}`, source);
  return sanitizeSvg(svg);
}

export function svgToPng(svg: string): Promise<Blob | null> {
  return new Promise((resolve) => {
    const img = new Image();
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    img.onload = () => {
      const canvas = document.createElement('canvas');
      const scale = 2;
      canvas.width = Math.max(1, img.naturalWidth * scale);
      canvas.height = Math.max(1, img.naturalHeight * scale);
      const ctx = canvas.getContext('2d');
      ctx?.scale(scale, scale);
      ctx?.drawImage(img, 0, 0);
      URL.revokeObjectURL(url);
      canvas.toBlob((b) => resolve(b), 'image/png');
    };
    img.onerror = () => {
      URL.revokeObjectURL(url);
      resolve(null);
    };
    img.src = url;
  });
}
