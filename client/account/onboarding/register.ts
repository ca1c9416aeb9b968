// Supplies the gate's first-run desk screen.
import { createElement } from 'react';
import { registerTexts } from '../../core/i18n';
import { registerScreens } from '../../core/ui/registry';
import { desk } from '../../workspace';
import { DeskScreen } from './DeskScreen';
import { onboardingTexts } from './texts';

registerTexts('onboarding', onboardingTexts);

const applyDesk = (templateId: string) =>
  desk.applyDashboardTemplate(templateId, { createWorkspace: false, seedWatchlistIfEmpty: true });

registerScreens({
  templatePick: ({ onDone }: { onDone: () => void }) => createElement(DeskScreen, { onDone, apply: applyDesk }),
});
