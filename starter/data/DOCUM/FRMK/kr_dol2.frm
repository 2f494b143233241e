#// Должность штатного расписания: поля строки из doc_buf
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#S:=''
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KDOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DOL1.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'RAZR.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KLAS.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KAT.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'STAT.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-ЧИСЛО2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'S_STAT.ЗНАЧЕНИЕ.'))
#IF EMPTY(V)
#V:='0'
#ENDI
#S:=S+H+'ВВОД-ЧИСЛО3.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'COLOR.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СПИСОК1.ЗНАЧЕНИЕ.:='+V
#STRFILE('coun_frm', S)
