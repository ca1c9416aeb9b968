// The attachments slice: files staged for the next question, uploaded in parallel and
// polled until the service has read them; each update goes to its own record and tab.
import type { Attachment } from '../types';
import { isObject, type ChatKit, type ChatState } from './kit';

export const MAX_ATTACHMENT_BYTES = 20 * 1024 * 1024;
export const ACCEPTED_MIME_TYPES = [
  'application/pdf',
  'image/png',
  'image/jpeg',
  'image/jpg',
  'image/webp',
  'image/avif',
] as const;
export const ACCEPT_ATTRIBUTE = '.pdf,.png,.jpg,.jpeg,.webp,.avif';
const POLL_FIRST_MS = 1000;
const POLL_STEP_MS = 1000;
const POLL_MAX_MS = 5000;
const POLL_GIVE_UP_MS = 90000;

export const UNSUPPORTED_FILE_TEXT = 'Unsupported file type. Use PDF, PNG, JPG, WEBP, or AVIF.';
export const tooLargeText = (mb = 20) => `File too large. Max ${mb} MB.`;
export const PROCESSING_TIMEOUT_TEXT = 'Document is taking too long to process. Try again later.';

function tempAttachmentId(): string {
  let s = '';
  for (let i = 0; i < 8; i++) s += Math.floor(Math.random() * 36).toString(36);
  return `tmp_${s}`;
}
/** An attachment whose upload has not answered yet. */
export function isTemporaryId(id: string): boolean {
  return id.startsWith('tmp_');
}

/** Returns the text of a failed file check, or null when the file is accepted. */
export function checkFile(file: { type: string; size: number }): string | null {
  if (!(ACCEPTED_MIME_TYPES as readonly string[]).includes(file.type)) return UNSUPPORTED_FILE_TEXT;
  if (file.size > MAX_ATTACHMENT_BYTES) return tooLargeText();
  return null;
}

export type AttachmentsSlice = Pick<ChatState, 'attachFiles' | 'removeAttachment' | 'clearPendingAttachments'>;

export function createAttachmentsSlice(kit: ChatKit): AttachmentsSlice {
  const { deps, get, now, tabById, updateTab } = kit;

  async function uploadOne(tabId: string, tempId: string, file: File): Promise<void> {
    let currentId = tempId;
    const patch = (fn: (a: Attachment) => Attachment) => {
      if (!tabById(tabId)) return;
      updateTab(tabId, (t) => ({
        ...t,
        pendingAttachments: t.pendingAttachments.map((a) => (a.id === currentId ? fn(a) : a)),
      }));
    };
    const stillStaged = () => !!tabById(tabId)?.pendingAttachments.some((a) => a.id === currentId);
    const replace = (record: Attachment) => {
      patch(() => ({ ...record }));
      currentId = record.id;
    };
    try {
      const problem = checkFile(file);
      if (problem) throw new Error(problem);
      const form = new FormData();
      form.append('file', file);
      form.append('platform', 'veko');
      const conversationId = tabById(tabId)?.conversationId;
      if (conversationId) form.append('conversationId', conversationId);
      const record = await deps.api.upload<Attachment>('/attachments/upload', form, {
        onProgress: (loaded, total) => patch((a) => ({ ...a, uploadProgress: total > 0 ? loaded / total : 0 })),
      });
      if (!isObject(record) || typeof record.id !== 'string') throw new Error('Upload failed');
      if (!stillStaged()) return;
      replace(record);
      let status = record.status;
      const began = now();
      let wait = POLL_FIRST_MS;
      while (status !== 'READY' && status !== 'FAILED') {
        if (now() - began >= POLL_GIVE_UP_MS) throw new Error(PROCESSING_TIMEOUT_TEXT);
        await new Promise((r) => setTimeout(r, wait));
        wait = Math.min(wait + POLL_STEP_MS, POLL_MAX_MS);
        if (!stillStaged()) return;
        if (now() - began >= POLL_GIVE_UP_MS) throw new Error(PROCESSING_TIMEOUT_TEXT);
        const next = await deps.api.get<Attachment>(`/attachments/${encodeURIComponent(currentId)}`);
        if (!stillStaged()) return;
        if (isObject(next) && next.id === currentId) {
          replace(next);
          status = next.status;
        }
      }
    } catch (e) {
      const message = e instanceof Error && e.message ? e.message : 'Upload failed';
      patch((a) => ({ ...a, status: 'FAILED', errorMessage: message }));
    }
  }

  return {
    async attachFiles(files) {
      const tabId = get().activeTab().id;
      const t0 = now();
      const staged = files.map((file) => ({
        file,
        record: {
          id: tempAttachmentId(),
          filename: file.name,
          mimeType: file.type,
          sizeBytes: file.size,
          status: 'PROCESSING' as const,
          pageCount: null,
          errorMessage: null,
          createdAt: new Date(t0).toISOString(),
          expiresAt: new Date(t0 + 720 * 3600 * 1000).toISOString(),
          uploadProgress: 0,
        },
      }));
      updateTab(tabId, (t) => ({ ...t, pendingAttachments: [...t.pendingAttachments, ...staged.map((s) => s.record)] }));
      await Promise.all(staged.map((s) => uploadOne(tabId, s.record.id, s.file)));
    },
    removeAttachment(id) {
      updateTab(get().activeTab().id, (t) => ({ ...t, pendingAttachments: t.pendingAttachments.filter((a) => a.id !== id) }));
      if (!isTemporaryId(id)) deps.api.delete(`/attachments/${encodeURIComponent(id)}`).catch(() => {});
    },
    clearPendingAttachments() {
      updateTab(get().activeTab().id, (t) => ({ ...t, pendingAttachments: [] }));
    },
  };
}
