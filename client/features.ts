// The signed-in features, loaded after the entry has drawn the first screen's code.
import './workspace/register';
import './assistant/register';
import './watchlists/register';
import './research/explorer/register';
import './research/notes/register';
import './workspace/workspaces/register';
import './account/onboarding/register';
