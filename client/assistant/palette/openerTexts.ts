// The title-strip opener's texts, registered with the frame; the palette's full table replaces
// them when its code loads.
import type { BilingualTexts } from '../../core/i18n/types';

const en = { palette: { open: 'Open command palette', search: 'Search…' } };

export const openerTexts: BilingualTexts<typeof en> = {
  en,
  es: { palette: { open: 'Abrir paleta de comandos', search: 'Buscar…' } },
};
