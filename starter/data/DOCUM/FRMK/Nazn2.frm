#// Назначение: поля строки из doc_buf
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#S:=''
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'D_DOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KDOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'POD.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'B_KOD.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'BB_K.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DOL1.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'RAZR.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-СТРОКА6.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KLAS.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-СТРОКА7.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'OSN.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА8.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA1.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА9.ЗНАЧЕНИЕ.:='+V
#STRFILE('coun_frm', S)
