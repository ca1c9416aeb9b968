// Shapes of the conversation: messages, tool steps, tabs, attachments.

import type { AssetRef } from '../shared/asset/assetRef';
export type { AssetRef, AssetType } from '../shared/asset/assetRef';

export interface ToolStep {
  tool?: string;
  displayName?: string;
  status?: string;
  args?: Record<string, unknown>;
  output_preview?: string;
  toolCallId?: string;
  synthetic?: boolean;
  [extra: string]: unknown;
}

export interface SourceItem {
  url: string;
  title?: string;
}

export interface MessageAttachment {
  id: string;
  filename: string;
  pageCount: number | null;
  mimeType: string;
}

export interface ChatMessage {
  id: string;
  role: 'user' | 'assistant';
  content: string;
  timestamp: number;
  displayLabel?: string;
  llmContent?: string;
  context?: AssetRef[];
  attachments?: MessageAttachment[];
  toolSteps?: ToolStep[];
  metadata?: Record<string, unknown>;
  chartData?: unknown;
  sources?: SourceItem[];
  suggestions?: string[];
  isStreaming?: boolean;
}

export type AttachmentStatus = 'PROCESSING' | 'READY' | 'FAILED';

export interface Attachment {
  id: string;
  filename: string;
  mimeType: string;
  sizeBytes: number;
  status: AttachmentStatus;
  pageCount: number | null;
  errorMessage: string | null;
  createdAt: string;
  expiresAt: string;
  /** Local only: share of the upload sent, 0 to 1. */
  uploadProgress?: number;
}

export interface StreamHandle {
  abort(): void;
}

export interface ChatTab {
  id: string;
  conversationId: string | null;
  title: string;
  messages: ChatMessage[];
  isStreaming: boolean;
  abortController: StreamHandle | null;
  suggestions: string[];
  streamStartedAt: number;
  lastEventAt: number;
  currentContext: AssetRef[];
  pendingAttachments: Attachment[];
}

export type ChatMode = 'deep' | 'fast';
export type Persona = 'analyst' | 'trader' | 'pm';

export const AGENT_IDS = [
  'comparison',
  'earnings_analyst',
  'fundamentals_investor',
  'insider',
  'macro_fomc',
  'market_overview',
  'news',
  'politics',
  'portfolio',
  'sec',
  'technical_analysis',
] as const;
export type AgentId = (typeof AGENT_IDS)[number];

export interface ConversationSummary {
  id: string;
  title?: string | null;
  lastMessage?: { content?: string } | null;
  updatedAt?: string;
}

export interface MemoryFact {
  id: string;
  type: string;
  content: string;
  symbols: string[];
  recordedAt: string;
}
