// The floor of the start-up benchmark: a bare Qt program that attaches the multi-company database
// given as its argument through the embedded engine, as the program does, and shows one window.
// With QV_MIDE_ARRANQUE set it says when that window is painted and ends (MedidaArranque).
//
//   arranque_desnudo /ruta/datos/qvmultiemp.gdb
#include "platform/ui/MedidaArranque.h"

#include <QWidget>
#include <firebird/Interface.h>
#include <cstdio>

using namespace Firebird;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("uso: arranque_desnudo <base de datos>\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    IMaster *master = fb_get_master_interface();
    IStatus *status = master->getStatus();
    ThrowStatusWrapper st(status);
    IAttachment *att = nullptr;
    try {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        att = master->getDispatcher()->attachDatabase(&st, argv[1], dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException &e) {
        char texto[512];
        master->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
        std::fprintf(stderr, "%s\n", texto);
        status->dispose();
        return 1;
    }
    int codigo = 0;
    {
        MedidaArranque medida(QStringLiteral("ventana"));
        QWidget w;
        w.setObjectName(QStringLiteral("ventana"));
        w.resize(640, 480);
        w.show();
        codigo = QApplication::exec();
    }
    att->detach(&st);
    status->dispose();
    return codigo;
}
