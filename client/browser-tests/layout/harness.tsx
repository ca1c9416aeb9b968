// The main shell frame with the layout plugged in, without the sign-in gate in front of it.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../core/ui/styles.css';
import '../../workspace/register';
import { setTrackSink } from '../../core/analytics/track';
import { MainShell } from '../../core/ui/MainShell';
import { registerOverlay, startupActions } from '../../core/ui/registry';
import { setAssetDrag } from '../../shared/dnd/dragPayload';
import { setDragInProgress } from '../../shared/dnd/dragFlag';
import { LayoutStore } from '../../workspace/layoutStore';

// Stand-ins for an explorer row: one well-formed asset drag and one with a broken payload.
function DragSources() {
  return (
    <div style={{ position: 'fixed', bottom: 0, left: 0, display: 'flex', gap: 8, zIndex: 50 }}>
      <div
        draggable
        data-testid="drag-nvda"
        onDragStart={(e) => {
          setAssetDrag(e.dataTransfer, { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' });
          setDragInProgress('asset');
        }}
      >
        NVDA
      </div>
      <div
        draggable
        data-testid="drag-broken"
        onDragStart={(e) => {
          e.dataTransfer.setData('application/veko-asset', '{not json');
          setDragInProgress('asset');
        }}
      >
        broken
      </div>
    </div>
  );
}
registerOverlay('test-drag-sources', DragSources);

const events: [string, unknown][] = [];
setTrackSink((name, params) => events.push([name, params]));
Object.assign(window, { layout: LayoutStore, events });
// Strict mode as in the application: the docking area mounts, unmounts and mounts again.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <MainShell />
  </StrictMode>,
);
for (const { run } of startupActions()) run();
