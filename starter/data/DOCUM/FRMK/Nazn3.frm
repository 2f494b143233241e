Назначение: "Записать" отдаёт поля в doc_frm и закрывает окно, "Отказ" и Esc закрывают без ответа.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#STRFILE('coun_frm', '')
#V1:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.'))
#V2:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.'))
#V3:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.'))
#V4:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.'))
#V5:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.'))
#V6:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.'))
#V7:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.'))
#V8:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА6.ЗНАЧЕНИЕ.'))
#V9:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА7.ЗНАЧЕНИЕ.'))
#V10:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА8.ЗНАЧЕНИЕ.'))
#V11:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА9.ЗНАЧЕНИЕ.'))
#IF .NOT. EMPTY(V11)
#V11:=DTOC(CTOD(V11)+0)
#ENDI
#T:=''
#T:=T+H+'D_DOL.ЗНАЧЕНИЕ.|'+V1+'|'+L
#T:=T+H+'DOL.ЗНАЧЕНИЕ.|'+V2+'|'+L
#T:=T+H+'KDOL.ЗНАЧЕНИЕ.|'+V3+'|'+L
#T:=T+H+'POD.ЗНАЧЕНИЕ.|'+V4+'|'+L
#T:=T+H+'B_KOD.ЗНАЧЕНИЕ.|'+V5+'|'+L
#T:=T+H+'BB_K.ЗНАЧЕНИЕ.|'+V6+'|'+L
#T:=T+H+'DOL1.ЗНАЧЕНИЕ.|'+NTOC(CTON(V7)*1)+'|'+L
#T:=T+H+'RAZR.ЗНАЧЕНИЕ.|'+NTOC(CTON(V8)*1)+'|'+L
#T:=T+H+'KLAS.ЗНАЧЕНИЕ.|'+NTOC(CTON(V9)*1)+'|'+L
#T:=T+H+'OSN.ЗНАЧЕНИЕ.|'+V10+'|'+L
#IF .NOT. EMPTY(V11)
#T:=T+H+'DATA1.ЗНАЧЕНИЕ.|'+V11+'|'+L
#ENDI
#STRFILE('doc_frm', T)
#STRFILE('coun_frm', H+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Отказ: закрыть без записи
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец
