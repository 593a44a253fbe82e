// The sharing screen as the record sheet opens it (the shell hands it to the workspace):
// organisation settings, back action, data change notice and the way to the cash box come
// from the shell.
import { MODULE5 } from '../catalogue/caisse';
import { useShell } from '../../kit/contexte';
import type { ProprietesVueRepartition } from '../workspace/espace';
import { lireVue, memoriserVue } from '../workspace/memoire';
import { TOUS } from '../workspace/recherche';
import { EcranRepartition } from './EcranRepartition';

export function RepartitionCachet(p: ProprietesVueRepartition) {
  const shell = useShell();
  return (
    <EcranRepartition
      prestation={p.prestation}
      source={p.source}
      structure={shell.structure}
      enregistrerRetour={shell.enregistrerRetour}
      signalerChangementDonnees={shell.signalerChangementDonnees}
      ouvrirFichesCaisse={(reference) => {
        // The cash box opens on the records that carry this performance's reference.
        memoriserVue(MODULE5.id, { ...lireVue(MODULE5), recherche: reference, filtreStatut: TOUS, defilement: 0 });
        p.onFermer();
        shell.ouvrirModule(MODULE5.id);
      }}
      onFermer={p.onFermer}
    />
  );
}
